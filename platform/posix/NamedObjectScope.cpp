/*
 * Turns a caller's name into the system name that shared sections, events and mutexes are created
 * and opened under, keeping names apart by effective user, a process-wide scope and object kind.
 * The scope is one string guarded by g_mtxScope and read afresh by each SystemObjectName call. An
 * empty result means the name is refused.
 */
#include "platform/NamedObjectScope.h"

#include <unistd.h>

#include <mutex>

#include "platform/TextConv.h"

namespace platform {
namespace {

// Leaves room under NAME_MAX for the "sem."-style prefixes some systems add.
constexpr size_t kMaxSystemName = 240;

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

}  // namespace

// Returns the previous scope even when the new one fails the check and is ignored.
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

// With effective uid 1000, scope "a", kind Mutex and name "x", the result ends in ".1000.a.mtx.x".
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

}  // namespace platform
