/*
 * Tests how CLanguageManager places compiled catalogue files found beside a program into
 * skin_anima/lang/<code>/LC_MESSAGES/<code>.mo. The CatalogueFiles fixture writes files with
 * chosen contents and write times into a scratch program folder, then calls InstallCatalogueFiles,
 * which returns a count, and checks where the bytes and times ended up. ArrivedCatalogues runs
 * InstallArrivedCatalogues against a scratch home with a Downloads folder, alone or after
 * SetArrivalFolder names the installer's folder. DownloadsFolderRule checks IsDownloadsFolder
 * directly, on spellings, case and a symlink.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "I18nTestPaths.h"
#include "MoFile.h"
#include "i18n/LanguageManager.h"
#include "support/ScratchPlatform.h"

namespace fs = std::filesystem;
using i18ntest::ProgramFolderIn;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Whole seconds: what every file system keeps (Wine's keeps no finer on this one).
const fs::file_time_type kOldTime =
    std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(48));
// The two times differ, so a replaced copy can be told from a kept one by its write time alone;
// flooring both to whole seconds keeps the set-then-read comparisons exact.
const fs::file_time_type kNewTime =
    std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(1));

// A sound catalogue that tells its copies apart by its one translation; only sound catalogues
// are moved.
std::string Catalogue(const std::string& tag) {
    // The same tag always gives the same bytes, so ReadFile results can be compared with
    // Catalogue(tag) to tell which copy landed where.
    return i18ntest::BuildMo(i18ntest::kUtf8Header, {{"Yes", tag}});
}

// A program folder with catalogue files beside the executable and a tree under its skin folder.
class CatalogueFiles : public ::testing::Test {
protected:
    fs::path Beside(const std::string& name) const { return m_dir / name; }
    fs::path InTree(const std::string& code) const {
        // For example, code "zh-CN" gives skin_anima/lang/zh-CN/LC_MESSAGES/zh-CN.mo under the
        // program folder.
        return m_dir / "skin_anima/lang" / code / "LC_MESSAGES" / (code + ".mo");
    }
    void Write(const fs::path& path, const std::string& bytes, fs::file_time_type time) {
        WriteFile(path, bytes);
        // The time is set after writing, because writing stamps the file with the current time.
        fs::last_write_time(path, time);
    }
    // Passes the folder with a trailing separator and ".mo" as the extension to match; the result
    // is the count that the tests compare.
    int Install() { return m_manager.InstallCatalogueFiles(ProgramFolderIn(m_dir), L".mo"); }

    testsupport::ScratchDir m_dir;
    CLanguageManager m_manager;
};

// The code is the part of the stem after its last underscore: "setup_v2_zh-CN.mo" gives "zh-CN",
// and "de.mo", which has no underscore, gives its whole stem "de".
TEST_F(CatalogueFiles, MovesEachFileToTheFolderOfTheCodeAfterItsLastUnderscore) {
    struct Placed {
        const char* beside;
        const char* code;
    };
    const Placed files[] = {{"de.mo", "de"}, {"movelo_fr.mo", "fr"}, {"setup_v2_zh-CN.mo", "zh-CN"}};
    for (const Placed& f : files) Write(Beside(f.beside), Catalogue(f.code), kNewTime);

    EXPECT_EQ(Install(), 3);
    for (const Placed& f : files) {
        SCOPED_TRACE(f.beside);
        EXPECT_FALSE(fs::exists(Beside(f.beside)));
        EXPECT_EQ(ReadFile(InTree(f.code)), Catalogue(f.code));
        // The move keeps the arriving file's write time on the tree copy.
        EXPECT_EQ(fs::last_write_time(InTree(f.code)), kNewTime);
    }
}

TEST_F(CatalogueFiles, LeavesFilesOfOtherExtensionsAndFolders) {
    // None qualifies: "de.MO" differs from ".mo" in case, "de.mo.bak" and "ru.po" end otherwise,
    // and "prefix_.mo" has nothing after its underscore, so its code is empty.
    const std::vector<std::string> names = {"de.MO", "de.mo.bak", "ru.po", "prefix_.mo"};
    for (const std::string& name : names) Write(Beside(name), Catalogue("x"), kNewTime);
    // A folder with a catalogue's name is skipped, because only files are moved.
    fs::create_directories(Beside("folder_it.mo"));

    EXPECT_EQ(Install(), 0);
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(Beside(name))) << name;
    EXPECT_TRUE(fs::is_directory(Beside("folder_it.mo")));
    EXPECT_FALSE(fs::exists(m_dir / "skin_anima/lang/it"));
}

TEST_F(CatalogueFiles, SameTimeInTheTreeIsNotCopiedAgainButTheFileBesideIsDeleted) {
    Write(InTree("de"), Catalogue("tree copy"), kOldTime);
    Write(Beside("de.mo"), Catalogue("arrived"), kOldTime);

    // The file counts as placed although nothing is copied: an equal write time in the tree keeps
    // the tree's bytes, and the file beside is still removed.
    EXPECT_EQ(Install(), 1);
    EXPECT_EQ(ReadFile(InTree("de")), Catalogue("tree copy"));
    EXPECT_FALSE(fs::exists(Beside("de.mo")));
}

TEST_F(CatalogueFiles, OtherTimeInTheTreeIsReplaced) {
    Write(InTree("de"), Catalogue("tree copy"), kOldTime);
    Write(Beside("movelo_de.mo"), Catalogue("arrived"), kNewTime);

    // A different time replaces the tree copy's bytes and also its write time.
    EXPECT_EQ(Install(), 1);
    EXPECT_EQ(ReadFile(InTree("de")), Catalogue("arrived"));
    EXPECT_EQ(fs::last_write_time(InTree("de")), kNewTime);
    EXPECT_FALSE(fs::exists(Beside("movelo_de.mo")));
}

TEST_F(CatalogueFiles, FileThatCannotBePlacedStaysBesideTheProgram) {
    // "fr": the tree's root is a file, so no folder can be made under it. "de" (in a second
    // program folder): a non-empty folder stands where the catalogue should go.
    WriteFile(m_dir / "skin_anima/lang", "not a folder");
    Write(Beside("fr.mo"), Catalogue("fr"), kNewTime);
    // A failed placement is not counted, and the file keeps its bytes beside the program.
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(ReadFile(Beside("fr.mo")), Catalogue("fr"));

    testsupport::ScratchDir other;
    WriteFile(other / "skin_anima/lang/de/LC_MESSAGES/de.mo/keep", "k");
    WriteFile(other / "de.mo", Catalogue("de"));
    EXPECT_EQ(m_manager.InstallCatalogueFiles(ProgramFolderIn(other), L".mo"), 0);
    EXPECT_EQ(ReadFile(other / "de.mo"), Catalogue("de"));
    EXPECT_EQ(ReadFile(other / "skin_anima/lang/de/LC_MESSAGES/de.mo/keep"), "k");

    // A program folder that does not exist gives a count of zero.
    EXPECT_EQ(m_manager.InstallCatalogueFiles(ProgramFolderIn(m_dir) + L"missing/", L".mo"), 0);
}

TEST_F(CatalogueFiles, CatalogueFolderIsMadeForTheCodeOfTheStem) {
    // Without a trailing separator, CatalogueFolder adds the platform's separator before the
    // forward-slash tail, as the two expected strings below show.
    const std::wstring base = i18ntest::Wide(m_dir.Path());  // no trailing separator
    const std::wstring folder = CLanguageManager::CatalogueFolder(base, L"pre_fix_ja");
#ifdef _WIN32
    EXPECT_EQ(folder, base + L"\\skin_anima/lang/ja/LC_MESSAGES");
#else
    EXPECT_EQ(folder, base + L"/skin_anima/lang/ja/LC_MESSAGES");
#endif
    EXPECT_TRUE(fs::is_directory(m_dir / "skin_anima/lang/ja/LC_MESSAGES"));

    // An empty code after the underscore, and the code "..", which would climb out of the lang
    // folder, both give an empty string.
    EXPECT_EQ(CLanguageManager::CatalogueFolder(base, L"ends_"), L"");
    EXPECT_EQ(CLanguageManager::CatalogueFolder(base, L"up_.."), L"");
}

// Catalogue files beside the installer as start-up places them: never out of the user's Downloads
// folder, and copied (the source stays) when the skin is an unpacked copy elsewhere.
class ArrivedCatalogues : public ::testing::Test {
protected:
    // Each test gets its own Downloads under the scratch home, so the rule can be tried against a
    // folder that exists.
    void SetUp() override { fs::create_directories(Downloads()); }
    fs::path Downloads() const { return m_platform.Home() / "Downloads"; }
    static std::wstring Folder(const fs::path& path) { return i18ntest::Wide(path) + L"/"; }
    static fs::path InTree(const fs::path& program, const std::string& code) {
        return program / "skin_anima/lang" / code / "LC_MESSAGES" / (code + ".mo");
    }

    testsupport::ScratchPlatform m_platform;
    CLanguageManager m_manager;
};

TEST_F(ArrivedCatalogues, BesideAProgramOutsideDownloadsTheyAreMovedIntoItsTree) {
    const fs::path program = m_platform.Dir() / "program";
    WriteFile(program / "movelo_de.mo", Catalogue("de"));
    // Outside Downloads, with no arrival folder set, the file is moved: it is counted, lands in
    // the tree and leaves the program folder.
    EXPECT_EQ(m_manager.InstallArrivedCatalogues(Folder(program), L".mo"), 1);
    EXPECT_EQ(ReadFile(InTree(program, "de")), Catalogue("de"));
    EXPECT_FALSE(fs::exists(program / "movelo_de.mo"));
}

TEST_F(ArrivedCatalogues, InTheDownloadsFolderTheyStayWhereTheyAre) {
    WriteFile(Downloads() / "movelo_de.mo", Catalogue("de"));
    // The program in Downloads itself, however the folder is written.
    std::vector<std::wstring> spellings = {Folder(Downloads()), i18ntest::Wide(Downloads()),
                                           Folder(Downloads() / "." / ".." / "Downloads")};
#ifdef _WIN32
    // On Windows a spelling that differs only in case is also the Downloads folder.
    spellings.push_back(i18ntest::Wide(m_platform.Home()) + L"\\DOWNLOADS\\");
#endif
    for (const std::wstring& program : spellings) {
        EXPECT_EQ(m_manager.InstallArrivedCatalogues(program, L".mo"), 0) << platform::WideToUtf8(program);
    }
    // An installer in Downloads whose skin was unpacked elsewhere.
    const fs::path unpacked = m_platform.Dir() / "private/skin";
    m_manager.SetArrivalFolder(Folder(Downloads()));
    // An arrival folder of Downloads blocks placement even though the program folder lies
    // elsewhere.
    EXPECT_EQ(m_manager.InstallArrivedCatalogues(Folder(unpacked), L".mo"), 0);

    EXPECT_EQ(ReadFile(Downloads() / "movelo_de.mo"), Catalogue("de"));
    EXPECT_FALSE(fs::exists(Downloads() / "skin_anima"));
    EXPECT_FALSE(fs::exists(unpacked / "skin_anima"));
}

TEST_F(ArrivedCatalogues, IntoAnUnpackedSkinTheyAreCopiedAndStay) {
    const fs::path installer = m_platform.Dir() / "installer";
    const fs::path unpacked = m_platform.Dir() / "private/skin";
    WriteFile(installer / "movelo_fr.mo", Catalogue("fr"));
    // With an arrival folder other than the program folder, the file is copied into the program's
    // tree, and no tree is made beside the installer.
    m_manager.SetArrivalFolder(Folder(installer));
    EXPECT_EQ(m_manager.InstallArrivedCatalogues(Folder(unpacked), L".mo"), 1);
    EXPECT_EQ(ReadFile(InTree(unpacked, "fr")), Catalogue("fr"));
    EXPECT_EQ(ReadFile(installer / "movelo_fr.mo"), Catalogue("fr"));
    EXPECT_FALSE(fs::exists(installer / "skin_anima"));
}

TEST(DownloadsFolderRule, ComparesFoldersNotTexts) {
    testsupport::ScratchDir dir;
    fs::create_directories(dir / "Downloads");
    fs::create_directories(dir / "Other");
    const std::wstring downloads = i18ntest::Wide(dir / "Downloads");
    struct Case {
        std::wstring folder;
        bool same;
    };
    // Each case pairs a spelling with whether it names the same folder as downloads; "Downloads2"
    // and "Downloads/sub" show that a text prefix is not enough.
    std::vector<Case> cases = {
        {downloads, true},
        {downloads + L"/", true},
        {i18ntest::Wide(dir / "Other" / ".." / "Downloads"), true},
        {i18ntest::Wide(dir / "Other"), false},
        {i18ntest::Wide(dir / "Downloads" / "sub"), false},
        {i18ntest::Wide(dir / "Downloads2"), false},
        {L"", true},  // unknown: taken as Downloads, so nothing is moved
    };
#ifdef _WIN32
    cases.push_back({i18ntest::Wide(dir.Path()) + L"\\downloads", true});
#else
    // Elsewhere case counts: "downloads" is a different name, and no such folder exists.
    cases.push_back({i18ntest::Wide(dir.Path()) + L"/downloads", false});
    // A symlink to Downloads names the same folder, so links are followed before the comparison.
    fs::create_directory_symlink(dir / "Downloads", dir / "link");
    cases.push_back({i18ntest::Wide(dir / "link"), true});
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(CLanguageManager::IsDownloadsFolder(c.folder, downloads), c.same)
            << platform::WideToUtf8(c.folder);
    }
    // An unknown Downloads path also makes any folder count as Downloads.
    EXPECT_TRUE(CLanguageManager::IsDownloadsFolder(downloads, L""));
}

}  // namespace
