/*
 * Keeps the registry as export-format text files, one per hive under the root folder. Each call
 * maps the hive to its file and resolves the key path through the 32/64-bit view rule in
 * ResolvePath. It then loads the file afresh with ParseRegistryText. Reads (OpenKey, QueryValue)
 * parse without a lock. Writes go through ModifyHive, which locks a sibling ".lock" file, reloads
 * the hive, applies a change callback and replaces the file with WriteFileAtomically. Key and
 * value names are compared in lowered form, and a key counts as present when any stored key is it
 * or lies beneath it.
 */
#include "platform/RegistryStore.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/RegistryText.h"
#include "platform/TextConv.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

const wchar_t* HiveName(RegHive hive) {
    return hive == RegHive::LocalMachine ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
}

// Case folding is done one unit at a time with towlower, so non-ASCII matches follow the current C
// locale; every name comparison in this file goes through it.
std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// Strips only leading and trailing backslashes, e.g. "\Software\App\" becomes "Software\App";
// separators inside the path are kept as they are.
std::wstring TrimSeparators(const std::wstring& path) {
    size_t b = 0, e = path.size();
    while (b < e && path[b] == L'\\') ++b;
    while (e > b && path[e - 1] == L'\\') --e;
    return path.substr(b, e - b);
}

// Matches whole path components only: "software\app" and "software" both match the prefix
// "software", but "softwarex" does not, because the character after the prefix must be a separator
// or the end.
bool StartsWithComponent(const std::wstring& lowerPath, const std::wstring& lowerPrefix) {
    return lowerPath.size() >= lowerPrefix.size() && lowerPath.compare(0, lowerPrefix.size(), lowerPrefix) == 0 &&
           (lowerPath.size() == lowerPrefix.size() || lowerPath[lowerPrefix.size()] == L'\\');
}

// Missing means the file could not be read at all; Broken means it was read but did not parse as
// an export.
enum class LoadStatus { Ok, Missing, Broken };

// `hive` is assigned only on Ok, so on Missing or Broken it keeps what the caller passed (a fresh,
// empty hive in every caller here).
LoadStatus LoadHive(const std::wstring& file, RegHiveText& hive) {
    std::string bytes;
    if (!ReadFileBytes(ToPath(file), bytes)) return LoadStatus::Missing;
    std::optional<RegHiveText> parsed = ParseRegistryText(bytes);
    if (!parsed) return LoadStatus::Broken;
    hive = std::move(*parsed);
    return LoadStatus::Ok;
}

// Holds an exclusive lock on the hive's lock file while a write reads, changes and replaces it.
class CHiveLock {
public:
    // Held stays false when either the open or the whole-file lock fails, and then ModifyHive
    // touches nothing.
    explicit CHiveLock(const fs::path& lockPath)
        : m_fd(OpenFile(lockPath, FileMode::ReadWrite, FileLinks::Follow, FileAccessRights::OwnerOnly)) {
        m_bHeld = m_fd.Get() >= 0 && LockWholeFile(m_fd.Get());
    }
    bool Held() const { return m_bHeld; }

private:
    CFileDescriptor m_fd;
    bool m_bHeld = false;
};

// Exact, case-blind match on the full path, taking the first match in file order; a later
// duplicate section of the same key is never seen by lookups.
RegKeyNode* FindKey(RegHiveText& hive, const std::wstring& fullPath) {
    const std::wstring want = Lower(fullPath);
    for (RegKeyNode& key : hive.keys)
        if (Lower(key.path) == want) return &key;
    return nullptr;
}

// Unlike FindKey, this also accepts a key that is only implied by a deeper one: with only
// "HKEY_CURRENT_USER\A\B" stored, "HKEY_CURRENT_USER\A" exists even though it has no bracket line
// of its own.
bool KeyExists(const RegHiveText& hive, const std::wstring& fullPath) {
    const std::wstring want = Lower(fullPath);
    return std::any_of(hive.keys.begin(), hive.keys.end(),
                       [&](const RegKeyNode& key) { return StartsWithComponent(Lower(key.path), want); });
}

// Returns an iterator into key.values for the first case-blind match, or end(); the default value
// (written "@") is stored under the empty name.
auto FindValue(RegKeyNode& key, const std::wstring& name) {
    const std::wstring want = Lower(name);
    return std::find_if(key.values.begin(), key.values.end(),
                        [&](const auto& entry) { return Lower(entry.first) == want; });
}

}  // namespace

CRegistryStore::CRegistryStore(std::wstring root, bool machineIs64Bit, bool programIs32Bit)
    : m_strRoot(std::move(root)), m_bMachine64(machineIs64Bit), m_bProgram32(programIs32Bit) {}

// For example, root "/s/registry" with LocalMachine gives "/s/registry/HKEY_LOCAL_MACHINE.reg".
std::wstring CRegistryStore::HiveFile(RegHive hive) const {
    return m_strRoot + L"/" + HiveName(hive) + L".reg";
}

// Only HKEY_LOCAL_MACHINE on a 64-bit machine is redirected. The 32-bit view is taken when
// kKeyWow64_32Key is set, which wins even if both flags are set, or when the program is 32-bit and
// kKeyWow64_64Key is not set. For example, in a 32-bit program with no flags, "\Software\App"
// gives "HKEY_LOCAL_MACHINE\Software\WOW6432Node\App"; with kKeyWow64_64Key it gives
// "HKEY_LOCAL_MACHINE\Software\App". Paths outside SOFTWARE, or already under its WOW6432Node, are
// never changed.
std::wstring CRegistryStore::ResolvePath(RegHive hive, const std::wstring& path, unsigned viewFlags) const {
    const std::wstring clean = TrimSeparators(path);
    const std::wstring full = std::wstring(HiveName(hive)) + L"\\" + clean;
    if (hive != RegHive::LocalMachine || !m_bMachine64) return full;
    const bool to32 = (viewFlags & kKeyWow64_32Key) != 0 || (m_bProgram32 && (viewFlags & kKeyWow64_64Key) == 0);
    if (!to32) return full;
    const std::wstring lower = Lower(clean);
    if (!StartsWithComponent(lower, L"software") || StartsWithComponent(lower, L"software\\wow6432node"))
        return full;
    // 8 is the length of "software", so the branch is spliced in right after that first component,
    // keeping the caller's casing of both parts.
    return std::wstring(HiveName(hive)) + L"\\" + clean.substr(0, 8) + L"\\WOW6432Node" + clean.substr(8);
}

// A missing hive file reads as a missing key, while an unparsable one gives kErrorInvalidData, so
// callers can tell a broken hive from an absent key.
long CRegistryStore::OpenKey(RegHive hive, const std::wstring& path, unsigned viewFlags) {
    RegHiveText text;
    switch (LoadHive(HiveFile(hive), text)) {
        case LoadStatus::Missing: return kErrorFileNotFound;
        case LoadStatus::Broken: return kErrorInvalidData;
        case LoadStatus::Ok: break;
    }
    return KeyExists(text, ResolvePath(hive, path, viewFlags)) ? kErrorSuccess : kErrorFileNotFound;
}

long CRegistryStore::QueryValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                                unsigned viewFlags, RegValue& out) {
    RegHiveText text;
    switch (LoadHive(HiveFile(hive), text)) {
        case LoadStatus::Missing: return kErrorFileNotFound;
        case LoadStatus::Broken: return kErrorInvalidData;
        case LoadStatus::Ok: break;
    }
    // A key that exists only through a deeper key has no node of its own, so its values read as
    // missing here even though OpenKey succeeds for it.
    RegKeyNode* key = FindKey(text, ResolvePath(hive, path, viewFlags));
    if (key == nullptr) return kErrorFileNotFound;
    auto it = FindValue(*key, name);
    if (it == key->values.end()) return kErrorFileNotFound;
    // `out` is written only on success and is left as it was on every failure path.
    out = it->second;
    return kErrorSuccess;
}

namespace {

// Runs `change` on the hive under the lock and writes the result; a hive that does not parse is
// never replaced.
long ModifyHive(const std::wstring& root, const std::wstring& file,
                const std::function<long(RegHiveText&)>& change) {
    std::error_code ec;
    fs::create_directories(ToPath(root), ec);
    const fs::path hive = ToPath(file);
    fs::path lockPath = hive;
    lockPath += ".lock";
    // The lock is taken on a separate "<hive>.reg.lock" file, not on the hive itself, because the
    // hive is replaced by writing a new file and renaming it over the old one.
    CHiveLock lock(lockPath);
    if (!lock.Held()) return kErrorAccessDenied;
    RegHiveText text;
    // The hive is reloaded under the lock so the change applies to what any process wrote last. A
    // missing file starts an empty hive, which the write below then creates. A broken one returns
    // here, before anything is written.
    if (LoadHive(file, text) == LoadStatus::Broken) return kErrorInvalidData;
    const long status = change(text);
    // A change that fails, such as a lookup that misses, returns before the write, so the file
    // stays as it was.
    if (status != kErrorSuccess) return status;
    // Any failed write is reported as kErrorAccessDenied.
    return WriteFileAtomically(hive, FormatRegistryText(text)) ? kErrorSuccess : kErrorAccessDenied;
}

}  // namespace

long CRegistryStore::SetValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                              unsigned viewFlags, const RegValue& value, bool createKey) {
    // The path is resolved once, outside the lock, and the lambda captures it by reference; that
    // works because ModifyHive runs the lambda before SetValue returns.
    const std::wstring full = ResolvePath(hive, path, viewFlags);
    return ModifyHive(m_strRoot, HiveFile(hive), [&](RegHiveText& text) -> long {
        RegKeyNode* key = FindKey(text, full);
        if (key == nullptr) {
            // A missing key is added as a new section at the end of the hive when createKey is
            // set, or when the key is only implied by a deeper one; otherwise the call fails.
            // Parent keys are not written as sections of their own, though KeyExists treats them
            // as present.
            if (!createKey && !KeyExists(text, full)) return kErrorFileNotFound;
            text.keys.push_back(RegKeyNode{full, {}});
            // The pointer is taken from back() after push_back, so any reallocation of the vector
            // has already happened.
            key = &text.keys.back();
        }
        auto it = FindValue(*key, name);
        // A value of the same name in any case is overwritten and keeps its stored spelling;
        // otherwise the value is appended in the caller's spelling.
        if (it != key->values.end())
            it->second = value;
        else
            key->values.emplace_back(name, value);
        return kErrorSuccess;
    });
}

long CRegistryStore::DeleteValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                                 unsigned viewFlags) {
    const std::wstring full = ResolvePath(hive, path, viewFlags);
    return ModifyHive(m_strRoot, HiveFile(hive), [&](RegHiveText& text) -> long {
        RegKeyNode* key = FindKey(text, full);
        if (key == nullptr) return kErrorFileNotFound;
        auto it = FindValue(*key, name);
        if (it == key->values.end()) return kErrorFileNotFound;
        // Only the first case-blind match is removed, and the key stays even when it is left with
        // no values.
        key->values.erase(it);
        return kErrorSuccess;
    });
}

long CRegistryStore::DeleteTree(RegHive hive, const std::wstring& path, unsigned viewFlags) {
    // Removes the key and every key beneath it, by whole path components: deleting "...\A" removes
    // "...\A" and "...\A\B" but not "...\AB". The call reports kErrorFileNotFound when nothing was
    // removed.
    const std::wstring want = Lower(ResolvePath(hive, path, viewFlags));
    return ModifyHive(m_strRoot, HiveFile(hive), [&](RegHiveText& text) -> long {
        const size_t before = text.keys.size();
        std::erase_if(text.keys, [&](const RegKeyNode& key) { return StartsWithComponent(Lower(key.path), want); });
        return text.keys.size() == before ? kErrorFileNotFound : kErrorSuccess;
    });
}

}  // namespace platform
