/*
 * Reads the text values that an administrator sets under the policy key, through the registry
 * service, and decides whether a path setting names a local place. Components splits a path so the
 * per-component rules can look at each part.
 */
#include "platform/AdminSettings.h"

#include <cwctype>

#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

// The path's components between separators, for the dot and device rules.
std::vector<std::wstring> Components(const std::wstring& path, const std::wstring& separators) {
    std::vector<std::wstring> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        // find_first_of gives npos after the last separator, and min turns that into the end, so
        // the last part is taken and pos then passes the size. Empty parts stay, so "a//b" gives
        // "a", "", "b".
        const size_t end = std::min(path.size(), path.find_first_of(separators, pos));
        parts.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

}  // namespace

AdminSettingsRead CPolicyKeySettings::Read(const std::vector<std::wstring>& names) {
    AdminSettingsRead read;
    read.place = "policy key HKLM\\" + WideToUtf8(kKey);
    auto registry = Registry();
    for (const std::wstring& name : names) {
        RegValue value;
        const long status = registry->QueryValue(RegHive::LocalMachine, kKey, name, kKeyWow64_64Key, value);
        // A value that is not there is simply not set and leaves no note. Any other status is
        // noted with its number and skipped.
        if (status == kErrorFileNotFound) continue;
        if (status != kErrorSuccess) {
            read.notes.push_back(WideToUtf8(name) + " cannot be read (status " + std::to_string(status) +
                                 ")");
            continue;
        }
        if (value.type != RegType::String) {
            read.notes.push_back(WideToUtf8(name) + " is not a text value; ignored");
            continue;
        }
        if (!value.text.empty()) read.values[name] = value.text;
    }
    return read;
}

std::string RefusedSettingPath(const std::wstring& path) {
#ifdef _WIN32
    const std::wstring separators = L"\\/";
    // Two leading separators catch "\\server\share" as well as the "\\?\" and "\\.\" forms.
    if (path.size() >= 2 && separators.find(path[0]) != std::wstring::npos &&
        separators.find(path[1]) != std::wstring::npos)
        return "it is a network or device path";
    // Only an ASCII letter counts as a drive. "C:" without a following separator is a
    // drive-relative path and is refused too.
    const bool drive = path.size() >= 3 && std::iswalpha(path[0]) && path[0] < 0x80 && path[1] == L':' &&
                       separators.find(path[2]) != std::wstring::npos;
    if (!drive) return "it is not a full path with a drive letter";
    const std::vector<std::wstring> parts = Components(path.substr(3), separators);
    for (const std::wstring& part : parts) {
        // A colon after the drive part can only name a stream.
        if (part.find(L':') != std::wstring::npos) return "it names a stream";
        if (IsDeviceName(part)) return "it names a device";
    }
#else
    const std::wstring separators = L"/";
    if (path.empty() || path[0] != L'/') return "it is not an absolute path";
    // Only /dev and /proc themselves and the paths under them are refused; "/devices" passes.
    if (path == L"/dev" || path.rfind(L"/dev/", 0) == 0 || path == L"/proc" || path.rfind(L"/proc/", 0) == 0)
        return "it names a device or process file";
    const std::vector<std::wstring> parts = Components(path.substr(1), separators);
#endif
    for (const std::wstring& part : parts)
        if (part == L"." || part == L"..") return "it has a dot segment";
    return "";
}

}  // namespace platform
