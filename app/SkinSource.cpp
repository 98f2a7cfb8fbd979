/*
 * Decides where the run's skin lies and checks that it is complete. ChooseSkinSource sends a
 * carried archive to Unpack, refuses a start whose carried skin is missing, and otherwise looks
 * for skin_anima beside the program; both successful routes pass FirstMissingFile over
 * RequiredSkinFiles. Every failure goes through Problem, which leaves programFolder empty, so
 * callers test that field and show problem as it stands.
 */
#include "app/SkinSource.h"

#include <filesystem>

#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/SkinArchive.h"
#include "platform/TextConv.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSkinFolderName[] = L"skin_anima";
// Appended only to problems that blame the program itself, not to problems with the machine's
// folders.
constexpr wchar_t kDownloadAgain[] =
    L"\n\nPlease download the setup program again from the Vantorel website.";

SkinSource Problem(const std::wstring& text) {
    SkinSource source;
    source.problem = text;
    return source;
}

// The first required file the skin folder lacks; empty when it has them all.
std::wstring FirstMissingFile(const std::wstring& skinFolder) {
    // skinFolder must end with a separator, since names are appended to it. A stat error counts as
    // missing, as does a folder bearing a file's name; the table's order decides which name is
    // reported.
    for (const std::wstring& name : RequiredSkinFiles()) {
        std::error_code ec;
        if (!fs::is_regular_file(platform::ToPath(skinFolder + name), ec)) return name;
    }
    return L"";
}

// A carried archive, unpacked and checked; the folder holding skin_anima, or the problem.
SkinSource Unpack(std::string_view bytes, const std::wstring& privateFolder) {
    if (privateFolder.empty()) {
        return Problem(
            L"The setup program could not make its private working folder, so it cannot unpack "
            L"its windows.");
    }
    const std::wstring base =
        platform::WithTrailingSeparator(privateFolder) + L"skin" + platform::kPathSeparator;
    std::error_code ec;
    // A folder of our own, new: the private folder is fresh for each run.
    if (!fs::create_directory(platform::ToPath(base), ec) || ec) {
        return Problem(L"The setup program could not unpack its windows into \"" + base + L"\".");
    }
    const platform::SkinArchiveResult result = platform::ExtractSkinArchive(bytes, base);
    const std::wstring what = platform::Utf8ToWide(platform::DescribeSkinArchiveResult(result));
    // A write fault blames the target folder and gets no download advice; any other unsound result
    // blames the archive.
    if (result.fault == platform::SkinArchiveFault::Write) {
        return Problem(L"The setup program could not unpack its windows into \"" + base + L"\": " + what +
                       L".");
    }
    if (!result.Sound()) {
        return Problem(
            L"This setup program is damaged: the skin it carries (its windows, pictures and texts) "
            L"cannot be read: " +
            what + L"." + kDownloadAgain);
    }
    // The unpacked skin must hold the same required files as a folder beside the program.
    const std::wstring missing = FirstMissingFile(base + kSkinFolderName + platform::kPathSeparator);
    if (!missing.empty()) {
        return Problem(L"This setup program is damaged: the skin it carries lacks \"" + missing + L"\"." +
                       kDownloadAgain);
    }
    SkinSource source;
    // base already ends with a separator, as the header asks of programFolder.
    source.programFolder = base;
    return source;
}

}  // namespace

const std::vector<std::wstring>& RequiredSkinFiles() {
    // The settings, the language list, and the layout of every window and dialog start-up can open.
    static const std::vector<std::wstring> files = {
        L"Config.ini", L"Language.ini", L"MainUI.xml",   L"DownloadUI.xml",     L"Download_SubUI.xml",
        L"QuitUI.xml", L"CloseUI.xml",  L"FolderUI.xml", L"InstallCheckUI.xml", L"FilesInUseUI.xml",
    };
    return files;
}

SkinSource ChooseSkinSource(platform::EmbeddedSkin carried, std::string_view bytes,
                            const std::wstring& installerFolder, const std::wstring& privateFolder) {
    switch (carried) {
        case platform::EmbeddedSkin::Present:
            return Unpack(bytes, privateFolder);
        case platform::EmbeddedSkin::Missing:
            return Problem(
                L"This setup program is incomplete: the skin it carries (its windows, pictures and "
                L"texts) is missing." +
                std::wstring(kDownloadAgain));
        // Only a program that carries no skin looks beside itself.
        case platform::EmbeddedSkin::NotCarried:
            break;
    }
    const std::wstring skin =
        platform::WithTrailingSeparator(installerFolder) + kSkinFolderName + platform::kPathSeparator;
    const std::wstring missing = FirstMissingFile(skin);
    if (!missing.empty())
        return Problem(L"The setup program's skin folder lacks \"" + skin + missing + L"\".");
    SkinSource source;
    // The installer's folder is itself the program folder, since skin_anima lies inside it.
    source.programFolder = platform::WithTrailingSeparator(installerFolder);
    return source;
}
