/*
 * Keeps a current folder and its sorted, visible subfolder names for a folder picker, moving only
 * through MoveTo, which checks the target and then reads its listing. Paths are held wide for
 * display but converted to UTF-8 for every filesystem call, and normalised so the current folder
 * starts with one '/' and has no trailing slash. Each navigation returns a status instead of
 * throwing; a move ending in NoSuchFolder leaves the current folder and listing as they were.
 */
#include "ui/FolderBrowser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/TextConv.h"

namespace fs = std::filesystem;

namespace {

const wchar_t* const kBlanks = L" \f\n\r\t\v";

std::wstring Trim(const std::wstring& text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring::npos) return L"";
    // "  /tmp \n" gives "/tmp".
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// An absolute UTF-8 path in the form the browser keeps: lexically normal, one leading "/", no
// trailing "/".
std::string Normal(const std::string& path) {
    // lexically_normal folds "." and "..": "/a/b/../c/" becomes "/a/c/" before the trailing slash
    // is dropped below.
    std::string result = fs::path(path).lexically_normal().string();
    const size_t first = result.find_first_not_of('/');
    // Leading slashes collapse to one, and a path of only slashes becomes "/".
    result = first == std::string::npos ? "/" : "/" + result.substr(first);
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string Parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A slash at index 0, or none at all, gives the root: "/usr" gives "/", "/usr/lib" gives
    // "/usr".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool LessForList(const std::wstring& a, const std::wstring& b) {
    // Only ASCII letters are folded; other characters compare by code unit.
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](wchar_t x, wchar_t y) { return lower(x) == lower(y); });
    // When one name is a case-folded prefix of the other, the shorter sorts first ("ab" before
    // "ABC"); equal lengths fall back to exact order, so "Abc" precedes "abc".
    if (mismatch.first == a.end() || mismatch.second == b.end()) {
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    }
    return lower(*mismatch.first) < lower(*mismatch.second);
}

}  // namespace

CFolderBrowser::EStatus CFolderBrowser::Start(const std::wstring& startFolder, const std::wstring& home) {
    m_strHome = home;
    const std::wstring start = Trim(startFolder);
    std::string path;
    // A blank or relative start folder falls back to home, then to the root.
    if (platform::IsAbsolutePath(start)) {
        path = Normal(platform::WideToUtf8(start));
    } else if (platform::IsAbsolutePath(home)) {
        path = Normal(platform::WideToUtf8(home));
    } else {
        path = "/";
    }
    std::error_code ec;
    while (path != "/" && !fs::is_directory(path, ec)) path = Parent(path);
    return MoveTo(path);
}

CFolderBrowser::EStatus CFolderBrowser::Into(const std::wstring& name) {
    // Only a single name is accepted; ".." passes and Normal folds it into the parent.
    if (name.empty() || name.find(L'/') != std::wstring::npos) return EStatus::NoSuchFolder;
    return MoveTo(Normal(platform::WideToUtf8(m_strCurrent) + "/" + platform::WideToUtf8(name)));
}

CFolderBrowser::EStatus CFolderBrowser::Up() {
    // When CanGoUp says no, nothing moves and Ok is still returned.
    if (!CanGoUp()) return EStatus::Ok;
    return MoveTo(Parent(platform::WideToUtf8(m_strCurrent)));
}

CFolderBrowser::EStatus CFolderBrowser::Go(const std::wstring& typed) {
    std::wstring text = Trim(typed);
    if (text.empty()) return EStatus::NoSuchFolder;
    // "~" or a leading "~/" becomes home only when home is absolute: "~/docs" with home "/home/u"
    // gives "/home/u/docs"; otherwise it is taken as a name under the current folder.
    if ((text == L"~" || text.rfind(L"~/", 0) == 0) && platform::IsAbsolutePath(m_strHome)) {
        text = m_strHome + text.substr(1);
    }
    const std::string utf8 = platform::WideToUtf8(text);
    if (utf8.empty()) return EStatus::NoSuchFolder;
    if (!platform::IsAbsolutePath(text))
        return MoveTo(Normal(platform::WideToUtf8(m_strCurrent) + "/" + utf8));
    return MoveTo(Normal(utf8));
}

CFolderBrowser::EStatus CFolderBrowser::MakeFolder(const std::wstring& name) {
    const std::wstring trimmed = Trim(name);
    if (trimmed.empty() || trimmed == L"." || trimmed == L".." ||
        trimmed.find_first_of(std::wstring(L"/\0", 2)) != std::wstring::npos) {
        return EStatus::BadName;
    }
    const std::string utf8 = platform::WideToUtf8(trimmed);
    if (utf8.empty()) return EStatus::BadName;
    const std::string path = Normal(platform::WideToUtf8(m_strCurrent) + "/" + utf8);
    std::error_code ec;
    const bool made = fs::create_directory(path, ec);
    // create_directory returns false without an error when the folder already exists, so both
    // forms count as Exists.
    if (ec == std::errc::file_exists || (!ec && !made)) return EStatus::Exists;
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
        ec == std::errc::read_only_file_system) {
        return EStatus::NotAllowed;
    }
    if (ec) return EStatus::Failed;
    // A new folder becomes current at once, its listing read from disk.
    return MoveTo(path);
}

CFolderBrowser::EStatus CFolderBrowser::MoveTo(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing path is refused whatever the error code says.
    if (status.type() == fs::file_type::not_found) return EStatus::NoSuchFolder;
    // With a readable status anything but a folder is refused; with an error the kind is unknown
    // and the move goes on.
    if (!ec && !fs::is_directory(status)) return EStatus::NoSuchFolder;
    const std::wstring wide = platform::Utf8ToWide(path);
    // Checked before the current folder changes, so an empty conversion leaves everything as it
    // was.
    if (wide.empty()) return EStatus::NoSuchFolder;
    m_strCurrent = wide;
    if (ec) {
        // Not even its kind can be learnt (no search permission on the way, say): shown empty.
        m_vecSubfolders.clear();
        return EStatus::Unreadable;
    }
    return Read();
}

CFolderBrowser::EStatus CFolderBrowser::Read() {
    m_vecSubfolders.clear();
    std::error_code ec;
    fs::directory_iterator it(platform::WideToUtf8(m_strCurrent), ec);
    // An iteration error stops the loop; the partial list is then discarded below so no half-read
    // folder is shown.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names beginning with '.', the hidden ones, are left out.
        if (name.empty() || name.front() == '.') continue;
        std::error_code typeEc;
        // An entry whose kind cannot be read is skipped without ending the listing.
        if (!it->is_directory(typeEc)) continue;
        const std::wstring wide = platform::Utf8ToWide(name);
        if (!wide.empty()) m_vecSubfolders.push_back(wide);
    }
    if (ec) {
        m_vecSubfolders.clear();
        return EStatus::Unreadable;
    }
    // Sorted for display by LessForList, case-folded with ties broken by length and exact order.
    std::sort(m_vecSubfolders.begin(), m_vecSubfolders.end(), LessForList);
    return EStatus::Ok;
}
