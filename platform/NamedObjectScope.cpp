#include "platform/NamedObjectScope.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <mutex>

#include "platform/TextConv.h"

namespace platform {
namespace {

#ifndef _WIN32
// Leaves room under NAME_MAX for the "sem."-style prefixes some systems add.
constexpr size_t kMaxSystemName = 240;
#endif

std::mutex g_mtxScope;
std::wstring g_strScope;

bool IsValidScope(const std::wstring& scope) {
    if (scope.size() > 64) return false;
    for (wchar_t c : scope) {
        const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                        c == L'-' || c == L'_';
        if (!ok) return false;
    }
    return true;
}

#ifndef _WIN32
const char* KindTag(NamedObjectKind kind) {
    switch (kind) {
        case NamedObjectKind::Section:
            return "sec";
        case NamedObjectKind::Event:
            return "evt";
        case NamedObjectKind::Mutex:
            return "mtx";
    }
    return "obj";
}

#endif

}  // namespace

std::wstring SetNamedObjectScope(const std::wstring& scope) {
    std::lock_guard<std::mutex> lock(g_mtxScope);
    std::wstring old = g_strScope;
    if (IsValidScope(scope)) g_strScope = scope;
    return old;
}

std::wstring NamedObjectScope() {
    std::lock_guard<std::mutex> lock(g_mtxScope);
    return g_strScope;
}

#ifdef _WIN32
std::string SystemObjectName(NamedObjectKind, const std::wstring& name) {
    // "\\" would reach into another namespace ("Global\\..."), and MAX_PATH is the system's limit.
    if (name.empty() || name.find(L'\\') != std::wstring::npos || name.find(L'\0') != std::wstring::npos)
        return "";
    const std::wstring scope = NamedObjectScope();
    const std::wstring full = L"Local\\" + (scope.empty() ? L"" : L"movelo." + scope + L".") + name;
    if (full.size() >= MAX_PATH) return "";
    return WideToUtf8(full);
}
#else
std::string SystemObjectName(NamedObjectKind kind, const std::wstring& name) {
    if (name.empty() || name.find(L'/') != std::wstring::npos || name.find(L'\0') != std::wstring::npos)
        return "";
    const std::string utf8 = WideToUtf8(name);
    if (utf8.empty()) return "";
    std::string full = "/movelo." + std::to_string(::geteuid()) + "." + WideToUtf8(NamedObjectScope()) + "." +
                       KindTag(kind) + "." + utf8;
    if (full.size() > kMaxSystemName) return "";
    return full;
}
#endif

}  // namespace platform
