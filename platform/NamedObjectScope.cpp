#include "platform/NamedObjectScope.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <cwchar>
#include <mutex>
#include <random>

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

constexpr wchar_t kSystemSid[] = L"SY";
constexpr wchar_t kAdministratorsSid[] = L"BA";
// The well-known SIDs in their long form, as an owner read back from an object comes.
constexpr wchar_t kSystemSidText[] = L"S-1-5-18";
constexpr wchar_t kAdministratorsSidText[] = L"S-1-5-32-544";

// A SID as SDDL may hold it: "S-" followed by digits and dashes only, so that the text cannot
// close the ACE and add one of its own.
bool IsSidText(const std::wstring& sid) {
    if (sid.size() < 4 || sid.compare(0, 2, L"S-") != 0) return false;
    for (size_t i = 2; i < sid.size(); ++i) {
        if (!((sid[i] >= L'0' && sid[i] <= L'9') || sid[i] == L'-')) return false;
    }
    return true;
}

}  // namespace

std::wstring FreshObjectName(const std::wstring& prefix) {
    uint32_t words[4] = {};
    try {
        std::random_device random;
        for (uint32_t& word : words) word = random();
    } catch (...) {
        return L"";  // no source of random bits: a guessable name would defeat the purpose
    }
    wchar_t text[40];
    std::swprintf(text, 40, L"%08X-%04X-%04X-%04X-%04X%08X", words[0], words[1] >> 16, words[1] & 0xFFFF,
                  words[2] >> 16, words[2] & 0xFFFF, words[3]);
    return prefix + L"-" + text;
}

std::wstring PrivateObjectSddl(const std::wstring& userSid, bool elevated) {
    if (!IsSidText(userSid)) return L"";
    std::wstring sddl = L"D:P(A;;GA;;;" + userSid + L")";
    if (elevated) sddl += L"S:(ML;;NWNR;;;HI)";
    return sddl;
}

std::wstring InstanceGuardSddl(const std::wstring& userSid, bool elevated) {
    if (elevated)
        return std::wstring(L"O:") + kAdministratorsSid + L"D:P(A;;GA;;;" + kSystemSid + L")(A;;GA;;;" +
               kAdministratorsSid + L")";
    if (!IsSidText(userSid)) return L"";
    return L"D:P(A;;GA;;;" + userSid + L")";
}

bool IsInstallerGuardOwner(const std::wstring& ownerSid, const std::wstring& userSid, bool elevated) {
    if (ownerSid == kSystemSidText || ownerSid == kAdministratorsSidText) return true;
    return !elevated && !userSid.empty() && ownerSid == userSid;
}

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
