#include "i18n/LanguageManager.h"

#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/message.hpp>
#include <filesystem>
#include <locale>

#include "i18n/MoFileCheck.h"
#include "i18n/UserLocale.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/ProcessWide.h"
#include "platform/Services.h"
#include "platform/TextConv.h"
#include "platform/UserLocale.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxLanguageListBytes = 1023;
const char* const kCrLf = "\r\n";

// The part of text after its last "_" (all of it when it has none).
std::wstring AfterLastUnderscore(const std::wstring& text) {
    const size_t pos = text.rfind(L'_');
    return pos == std::wstring::npos ? text : text.substr(pos + 1);
}

// The first bytes of a file, at most limit of them; false when the file cannot be read whole
// up to that limit or is empty.
bool ReadHead(const fs::path& path, size_t limit, std::string& bytes) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0) return false;
    const uintmax_t wanted = std::min<uintmax_t>(size, limit);
    return platform::ReadFileBytes(path, bytes, wanted) && bytes.size() == wanted;
}

// The bytes of the catalogue file at path when they pass the structure check; false when the
// file cannot be read, is larger than a catalogue may be, or fails the check.
bool ReadSoundCatalogue(const fs::path& path, std::vector<char>& bytes) {
    // One byte more than allowed, so that a file that grew since its size was asked is seen.
    std::string read;
    if (!platform::ReadFileBytes(path, read, i18n::kMaxMoFileBytes + 1)) return false;
    bytes.assign(read.begin(), read.end());
    return i18n::CheckMoFile(std::string_view(bytes.data(), bytes.size())) == i18n::MoFault::None;
}

// The gettext catalogue of code, looked up at exactly <root>/<code>/LC_MESSAGES/<code>.mo.
// Built directly rather than by the generator, which would split a code such as "zh-CN" into
// language and country and search "zh_CN" and "zh" instead. The library gets the bytes that
// were checked, not the file, which may have changed since. Throws what the library throws for
// a catalogue it rejects.
boost::locale::message_format<char>* CreateCatalogueFacet(const std::string& code, const std::string& root,
                                                          const fs::path& file,
                                                          const std::vector<char>& bytes) {
    boost::locale::gnu_gettext::messages_info info;
    info.language = code;
    info.encoding = "UTF-8";
    info.paths.push_back(root);
    info.domains.push_back(boost::locale::gnu_gettext::messages_info::domain(code));
    const fs::path wanted = file.lexically_normal();
    info.callback = [wanted, bytes](const std::string& name, const std::string&) {
        return platform::Utf8ToPath(name).lexically_normal() == wanted ? bytes : std::vector<char>();
    };
    return boost::locale::gnu_gettext::create_messages_facet<char>(info);
}

// True when target is a regular file with the same last-write time as source.
bool IsSameFile(const fs::path& source, const fs::path& target) {
    std::error_code ecSource;
    std::error_code ecTarget;
    if (!fs::is_regular_file(source, ecSource) || !fs::is_regular_file(target, ecTarget)) return false;
    const fs::file_time_type sourceTime = fs::last_write_time(source, ecSource);
    const fs::file_time_type targetTime = fs::last_write_time(target, ecTarget);
    return !ecSource && !ecTarget && sourceTime == targetTime;
}

// Puts source at target unless target already is the same file. True when target holds the
// catalogue afterwards.
bool PlaceFile(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        if (IsSameFile(source, target)) return true;
        if (!fs::remove(target, ec)) return false;
    }
    if (!fs::copy_file(source, target, ec)) {
        fs::remove(target, ec);
        return false;
    }
    // Keep the source's time, so that the same file arriving again is recognised.
    const fs::file_time_type time = fs::last_write_time(source, ec);
    if (!ec) fs::last_write_time(target, time, ec);
    return true;
}

// The folder as one text per place: absolute, normal, links resolved as far as the path exists,
// without a trailing separator (a root keeps its own).
std::wstring NormalFolder(const std::wstring& folder) {
    std::error_code ec;
    fs::path path = fs::absolute(platform::ToPath(folder), ec);
    if (ec) {
        path = platform::ToPath(folder).lexically_normal();
    } else {
        const fs::path canonical = fs::weakly_canonical(path, ec);
        path = ec ? path.lexically_normal() : canonical;
    }
    path.make_preferred();
    std::wstring text = platform::FromPath(path);
    while (text.size() > 1 && (text.back() == L'/' || text.back() == platform::kPathSeparator) &&
           text != platform::FromPath(path.root_path())) {
        text.pop_back();
    }
    return text;
}

}  // namespace

CLanguageManager::CLanguageManager() {
    // Only the locale's description comes from the generator; the catalogue is added to it by
    // UseCatalogue. Number, date and collation rules stay those of the classic locale, so that
    // text the rest of the program formats does not change with the language.
    m_gen.categories(boost::locale::information_facet);
}

CLanguageManager* CLanguageManager::Instance() {
    // Never released: worker threads may still translate while the process ends.
    return platform::ProcessWide<CLanguageManager>().Get([] { return new CLanguageManager(); });
}

const std::vector<std::string>& CLanguageManager::MessageKeys() {
    static const std::vector<std::string> keys = {
        "Install Now",
        "I have read and accept",
        "EULA",
        "and",
        "Privacy Policy",
        "Custom Installation",
        "Language",
        "Installation Path",
        "Agree to participate in Customer Experience Improvement Program",
        "Downloading...",
        "Installing...",
        "Please wait a moment...",
        "Make Movies Easily",
        "From the first scene to the last.",
        "100% Free, Clean, No AD, No Bundle",
        "Make Movies Easy",
        "Download YouTube",
        "to Video and ",
        "Audio",
        "Download",
        "8K 5K 4K 1080P",
        "Videos from ",
        "YouTube",
        "YouTube Playlists,",
        "Subtitles Free",
        "Download failed",
        "Please check the network connection.",
        "Vantorel Movelo",
        "Download Videos & Convert Videos.",
        "Installation failed",
        "Failed to install Vantorel Movelo to your computer.",
        "Start Now",
        "Offline download",
        "Retry",
        "Restart",
        "Installation",
        "Setup needs to uninstall the previous installtion of Vantorel Movelo first. Do you like to "
        "continue?",
        "Yes",
        "No",
        "Quit",
        "Quit installation",
        "Are you sure you want to quit installation?",
        "Warning",
        "Are you sure you're going to continue?",
        "caution:never install the software on the drive thatcontains lost data.this may cause disk "
        "overwrite "
        "and permanent data loss!!!",
        "Close",
        "Quit setup and start Vantorel Movelo immediately.",
        "Later On",
    };
    return keys;
}

std::wstring CLanguageManager::SkinFolder(const std::wstring& programFolder) {
    return platform::WithTrailingSeparator(programFolder) + L"skin_anima/";
}

std::wstring CLanguageManager::CatalogueRoot(const std::wstring& programFolder) {
    return SkinFolder(programFolder) + L"lang";
}

bool CLanguageManager::LoadLanguageList(const std::wstring& programFolder) {
    std::string text;
    if (!ReadHead(platform::ToPath(SkinFolder(programFolder) + L"Language.ini"), kMaxLanguageListBytes, text))
        return false;
    text.resize(std::char_traits<char>::length(text.c_str()));  // up to the first zero byte

    const size_t header = text.find(kCrLf);
    if (header == std::string::npos) return false;
    text.erase(0, header + 2);

    // A line is read only when CR LF ends it; an empty line ends the list.
    for (size_t end = text.find(kCrLf); end != std::string::npos && end > 0; end = text.find(kCrLf)) {
        const std::string line = text.substr(0, end);
        text.erase(0, end + 2);
        AddEntry(line);
    }
    return true;
}

void CLanguageManager::AddEntry(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) return;
    std::string code = line.substr(equals + 1);
    const size_t second = code.find('=');
    if (second != std::string::npos) code.resize(second);
    // A field that is not UTF-8 would show as an empty name or select no language.
    const std::wstring wideName = platform::Utf8ToWide(line.substr(0, equals));
    const std::wstring wideCode = platform::Utf8ToWide(code);
    if (wideName.empty() || (wideCode.empty() && !code.empty())) return;
    m_mapLanguages.emplace(wideName, wideCode);
}

std::string CLanguageManager::SystemLanguageCode() const {
    return i18n::CatalogueCodeOfLocaleName(platform::UserMessageLocaleName());
}

bool CLanguageManager::IsUsableCode(const std::string& code) {
    if (code.empty() || code == kRefusedCode || code == "." || code == "..") return false;
    return code.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool CLanguageManager::UseCatalogue(const std::string& code, const std::wstring& root) {
    if (!IsUsableCode(code)) return false;
    const std::string rootUtf8 = platform::WideToUtf8(root);
    const fs::path file = platform::ToPath(root) / platform::Utf8ToPath(code) / "LC_MESSAGES" /
                          platform::Utf8ToPath(code + ".mo");
    std::error_code ec;
    const bool present = fs::is_regular_file(file, ec);
    std::vector<char> bytes;
    const bool sound = present && ReadSoundCatalogue(file, bytes);

    std::lock_guard<std::mutex> lock(m_mtxCatalogue);
    if (present && !sound) {
        std::locale::global(std::locale::classic());
        return false;
    }
    try {
        const std::locale base = m_gen.generate(std::locale::classic(), code + ".UTF-8");
        std::locale::global(std::locale(base, CreateCatalogueFacet(code, rootUtf8, file, bytes)));
        return present;
    } catch (const std::exception&) {
        // A catalogue the library rejects: English rather than the language applied before.
        std::locale::global(std::locale::classic());
        return false;
    }
}

std::string CLanguageManager::Translate(const std::string& key) const {
    if (key.empty()) return "";
    try {
        return boost::locale::translate(key).str(std::locale());
    } catch (const std::exception&) {
        return key;
    }
}

std::wstring CLanguageManager::TranslateW(const std::wstring& key) const {
    if (key.empty()) return L"";
    const std::string utf8 = platform::WideToUtf8(key);
    if (utf8.empty()) return L"";
    return platform::Utf8ToWide(Translate(utf8));
}

std::wstring CLanguageManager::CatalogueFolder(const std::wstring& base, const std::wstring& stem) {
    const std::wstring code = AfterLastUnderscore(stem);
    if (code.empty() || code == L"." || code == L"..") return L"";
    const std::wstring folder = SkinFolder(base) + L"lang/" + code + L"/LC_MESSAGES";
    std::error_code ec;
    fs::create_directories(platform::ToPath(folder), ec);
    if (!fs::is_directory(platform::ToPath(folder), ec)) return L"";
    return folder;
}

int CLanguageManager::InstallCatalogueFiles(const std::wstring& folder, const std::wstring& extension) {
    return PlaceCatalogueFiles(folder, folder, extension, false);
}

void CLanguageManager::SetArrivalFolder(std::wstring folder) {
    m_strArrivalFolder = std::move(folder);
}

int CLanguageManager::InstallArrivedCatalogues(const std::wstring& programFolder,
                                               const std::wstring& extension) {
    const std::wstring& arrival = m_strArrivalFolder.empty() ? programFolder : m_strArrivalFolder;
    std::wstring downloads;
    if (!platform::ShellFolders()->DownloadsFolder(downloads)) downloads.clear();
    if (IsDownloadsFolder(arrival, downloads)) return 0;
    return PlaceCatalogueFiles(arrival, programFolder, extension,
                               !platform::SameFileName(NormalFolder(arrival), NormalFolder(programFolder)));
}

bool CLanguageManager::IsDownloadsFolder(const std::wstring& folder, const std::wstring& downloads) {
    if (folder.empty() || downloads.empty()) return true;
    return platform::SameFileName(NormalFolder(folder), NormalFolder(downloads));
}

int CLanguageManager::PlaceCatalogueFiles(const std::wstring& source, const std::wstring& programFolder,
                                          const std::wstring& extension, bool bKeepSources) {
    std::vector<fs::path> sources;
    std::error_code ec;
    for (fs::directory_iterator it(platform::ToPath(source), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ecEntry;
        if (it->is_regular_file(ecEntry) && platform::FromPath(it->path().extension()) == extension)
            sources.push_back(it->path());
    }
    // Moved after the walk: removing entries while the folder is read may hide others.
    int placed = 0;
    std::vector<char> bytes;
    for (const fs::path& file : sources) {
        // A damaged catalogue stays where it is; no folder is made for it.
        if (!ReadSoundCatalogue(file, bytes)) continue;
        const std::wstring name = platform::FromPath(file.filename());
        const std::wstring stem = platform::FromPath(file.stem());
        const std::wstring target = CatalogueFolder(programFolder, stem);
        if (target.empty()) continue;
        if (!PlaceFile(file, platform::ToPath(target + L"/" + AfterLastUnderscore(name)))) continue;
        if (!bKeepSources) fs::remove(file, ec);
        ++placed;
    }
    return placed;
}
