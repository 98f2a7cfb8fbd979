#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "I18nTestPaths.h"
#include "MoFile.h"
#include "i18n/LanguageManager.h"

namespace fs = std::filesystem;
using i18ntest::ProgramFolderIn;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Whole seconds: what every file system keeps (Wine's keeps no finer on this one).
const fs::file_time_type kOldTime =
    std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(48));
const fs::file_time_type kNewTime =
    std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(1));

// A sound catalogue that tells its copies apart by its one translation; only sound catalogues
// are moved.
std::string Catalogue(const std::string& tag) {
    return i18ntest::BuildMo(i18ntest::kUtf8Header, {{"Yes", tag}});
}

// A program folder with catalogue files beside the executable and a tree under its skin folder.
class CatalogueFiles : public ::testing::Test {
protected:
    fs::path Beside(const std::string& name) const { return m_dir / name; }
    fs::path InTree(const std::string& code) const {
        return m_dir / "skin_anima/lang" / code / "LC_MESSAGES" / (code + ".mo");
    }
    void Write(const fs::path& path, const std::string& bytes, fs::file_time_type time) {
        WriteFile(path, bytes);
        fs::last_write_time(path, time);
    }
    int Install() { return m_manager.InstallCatalogueFiles(ProgramFolderIn(m_dir), L".mo"); }

    testsupport::ScratchDir m_dir;
    CLanguageManager m_manager;
};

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
        EXPECT_EQ(fs::last_write_time(InTree(f.code)), kNewTime);
    }
}

TEST_F(CatalogueFiles, LeavesFilesOfOtherExtensionsAndFolders) {
    const std::vector<std::string> names = {"de.MO", "de.mo.bak", "ru.po", "prefix_.mo"};
    for (const std::string& name : names) Write(Beside(name), Catalogue("x"), kNewTime);
    fs::create_directories(Beside("folder_it.mo"));

    EXPECT_EQ(Install(), 0);
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(Beside(name))) << name;
    EXPECT_TRUE(fs::is_directory(Beside("folder_it.mo")));
    EXPECT_FALSE(fs::exists(m_dir / "skin_anima/lang/it"));
}

TEST_F(CatalogueFiles, SameTimeInTheTreeIsNotCopiedAgainButTheFileBesideIsDeleted) {
    Write(InTree("de"), Catalogue("tree copy"), kOldTime);
    Write(Beside("de.mo"), Catalogue("arrived"), kOldTime);

    EXPECT_EQ(Install(), 1);
    EXPECT_EQ(ReadFile(InTree("de")), Catalogue("tree copy"));
    EXPECT_FALSE(fs::exists(Beside("de.mo")));
}

TEST_F(CatalogueFiles, OtherTimeInTheTreeIsReplaced) {
    Write(InTree("de"), Catalogue("tree copy"), kOldTime);
    Write(Beside("movelo_de.mo"), Catalogue("arrived"), kNewTime);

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
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(ReadFile(Beside("fr.mo")), Catalogue("fr"));

    testsupport::ScratchDir other;
    WriteFile(other / "skin_anima/lang/de/LC_MESSAGES/de.mo/keep", "k");
    WriteFile(other / "de.mo", Catalogue("de"));
    EXPECT_EQ(m_manager.InstallCatalogueFiles(ProgramFolderIn(other), L".mo"), 0);
    EXPECT_EQ(ReadFile(other / "de.mo"), Catalogue("de"));
    EXPECT_EQ(ReadFile(other / "skin_anima/lang/de/LC_MESSAGES/de.mo/keep"), "k");

    EXPECT_EQ(m_manager.InstallCatalogueFiles(ProgramFolderIn(m_dir) + L"missing/", L".mo"), 0);
}

TEST_F(CatalogueFiles, CatalogueFolderIsMadeForTheCodeOfTheStem) {
    const std::wstring base = i18ntest::Wide(m_dir.Path());  // no trailing separator
    const std::wstring folder = CLanguageManager::CatalogueFolder(base, L"pre_fix_ja");
#ifdef _WIN32
    EXPECT_EQ(folder, base + L"\\skin_anima/lang/ja/LC_MESSAGES");
#else
    EXPECT_EQ(folder, base + L"/skin_anima/lang/ja/LC_MESSAGES");
#endif
    EXPECT_TRUE(fs::is_directory(m_dir / "skin_anima/lang/ja/LC_MESSAGES"));

    EXPECT_EQ(CLanguageManager::CatalogueFolder(base, L"ends_"), L"");
    EXPECT_EQ(CLanguageManager::CatalogueFolder(base, L"up_.."), L"");
}

}  // namespace
