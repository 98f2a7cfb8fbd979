// Where a run's skin comes from, and what the user is told when it cannot be had: the archive the
// program carries (the one the build packs), unpacked into the private folder; a damaged, incomplete
// or missing one; no private folder; and the folder beside a program that carries none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/SkinSource.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"
#include "support/Ustar.h"

namespace fs = std::filesystem;
using platform::EmbeddedSkin;

namespace {

std::string ReadAll(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadFileBytes(path, bytes)) << path;
    return bytes;
}

std::wstring Folder(const fs::path& path) {
    return platform::WithTrailingSeparator(platform::FromPath(path));
}

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

class SkinSourceTest : public ::testing::Test {
protected:
    std::string BuiltArchive() { return ReadAll(platform::Utf8ToPath(MOVELO_SKIN_ARCHIVE)); }
    // An archive with every required file but one.
    std::string ArchiveWithout(const std::wstring& left) {
        testsupport::CUstarWriter archive;
        for (const std::wstring& name : RequiredSkinFiles()) {
            if (name != left) archive.AddFile("skin_anima/" + platform::WideToUtf8(name), "x");
        }
        return archive.Bytes();
    }
    // Each run has a private folder of its own.
    SkinSource Carried(const std::string& bytes) {
        m_run = m_private / ("run" + std::to_string(++m_nRuns));
        fs::create_directory(m_run);
        return ChooseSkinSource(EmbeddedSkin::Present, bytes, Folder(m_installer.Path()), Folder(m_run));
    }
    // A failed choice names no folder and tells the user something that includes `part`.
    static void ExpectProblem(const SkinSource& source, const std::wstring& part) {
        EXPECT_TRUE(source.programFolder.empty());
        EXPECT_TRUE(Contains(source.problem, part)) << platform::WideToUtf8(source.problem);
    }

    testsupport::ScratchDir m_installer;
    testsupport::ScratchDir m_private;
    fs::path m_run;
    int m_nRuns = 0;
};

TEST_F(SkinSourceTest, ACarriedSkinIsUnpackedIntoThePrivateFolder) {
    const SkinSource source = Carried(BuiltArchive());
    ASSERT_TRUE(source.problem.empty()) << platform::WideToUtf8(source.problem);
    EXPECT_EQ(source.programFolder, Folder(m_run / "skin"));
    const fs::path built = platform::Utf8ToPath(MOVELO_SKIN_DIR);
    for (const std::wstring& name : RequiredSkinFiles()) {
        EXPECT_EQ(ReadAll(m_run / "skin/skin_anima" / platform::ToPath(name)),
                  ReadAll(built / platform::ToPath(name)))
            << platform::WideToUtf8(name);
    }
    EXPECT_EQ(ReadAll(m_run / "skin/skin_anima/lang/ja/LC_MESSAGES/ja.mo"),
              ReadAll(built / "lang/ja/LC_MESSAGES/ja.mo"));
    // Nothing is taken from, or left in, the installer's own folder.
    EXPECT_TRUE(fs::is_empty(m_installer.Path()));
}

TEST_F(SkinSourceTest, EachUnusableCarriedSkinIsNamed) {
    std::string damaged = BuiltArchive();
    damaged[10] ^= 0x20;
    ExpectProblem(Carried(damaged), L"damaged");
    ExpectProblem(Carried(damaged), L"the header at byte 0 has a wrong checksum");

    std::string cut = BuiltArchive();
    cut.resize(cut.size() / 2 / testsupport::kUstarBlock * testsupport::kUstarBlock);
    ExpectProblem(Carried(cut), L"damaged");

    ExpectProblem(Carried(ArchiveWithout(L"MainUI.xml")), L"lacks \"MainUI.xml\"");
    ExpectProblem(Carried(ArchiveWithout(L"Config.ini")), L"lacks \"Config.ini\"");

    ExpectProblem(
        ChooseSkinSource(EmbeddedSkin::Missing, "", Folder(m_installer.Path()), Folder(m_private.Path())),
        L"is missing");
}

TEST_F(SkinSourceTest, WithoutAFreshPrivateFolderNothingIsUnpacked) {
    ExpectProblem(ChooseSkinSource(EmbeddedSkin::Present, BuiltArchive(), Folder(m_installer.Path()), L""),
                  L"private working folder");
    // A folder that is there already was not made by this run.
    const fs::path run = m_private / "taken";
    fs::create_directories(run / "skin");
    ExpectProblem(
        ChooseSkinSource(EmbeddedSkin::Present, BuiltArchive(), Folder(m_installer.Path()), Folder(run)),
        L"could not unpack");
    EXPECT_TRUE(fs::is_empty(run / "skin"));
}

TEST_F(SkinSourceTest, AProgramThatCarriesNoSkinUsesTheFolderBesideIt) {
    fs::copy(platform::Utf8ToPath(MOVELO_SKIN_DIR), m_installer / "skin_anima", fs::copy_options::recursive);
    SkinSource source = ChooseSkinSource(EmbeddedSkin::NotCarried, "", Folder(m_installer.Path()), L"");
    EXPECT_TRUE(source.problem.empty()) << platform::WideToUtf8(source.problem);
    EXPECT_EQ(source.programFolder, Folder(m_installer.Path()));

    fs::remove(m_installer / "skin_anima/DownloadUI.xml");
    source = ChooseSkinSource(EmbeddedSkin::NotCarried, "", Folder(m_installer.Path()), L"");
    ExpectProblem(source, L"DownloadUI.xml");
    EXPECT_TRUE(Contains(source.problem, Folder(m_installer / "skin_anima")));
}

}  // namespace
