/*
 * Answers per platform, chosen at compile time, which install folder to fall back to, which full
 * path to show as an example and which separators to rewrite; WithNativeSeparators alone is shared
 * and reads the kSeparators picked by the same #ifdef.
 */
#include "platform/FolderRules.h"

#include <string_view>

#include "platform/Paths.h"

namespace platform {

#ifdef _WIN32
std::wstring FallbackInstallFolder() {
    return L"C:\\Program Files (x86)";
}

std::wstring FullPathExample() {
    return L"C:\\Program Files";
}

bool KeepsTrailingSeparator(const std::wstring& folder) {
    // Example: "C:\" gives true; "C:\x" gives false.
    return folder.size() == 3 && folder[1] == L':';
}

namespace {
constexpr std::wstring_view kSeparators = L"\\/";
}
#else
std::wstring FallbackInstallFolder() {
    return L"/opt";
}

std::wstring FullPathExample() {
    return L"/opt";
}

bool KeepsTrailingSeparator(const std::wstring&) {
    return false;
}

namespace {
constexpr std::wstring_view kSeparators = L"/";
}
#endif

std::wstring WithNativeSeparators(std::wstring path) {
    for (wchar_t& ch : path) {
        if (kSeparators.find(ch) != std::wstring_view::npos) ch = kPathSeparator;
    }
    return path;
}

}  // namespace platform
