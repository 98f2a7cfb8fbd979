/*
 * Holds the installer's shared state in one process-wide object. ReadConfig fills the product's
 * names and links from the skin's Config.ini, keeps unknown keys for GetRunnerClass, pulls in the
 * administrator's settings and finally points the install folder at the programs folder. Each
 * administrator setting is checked by name (path rules, the scale's range) and, once accepted, is
 * recorded as "policy" in the origin map that GetSettingOrigin reports. A registry_root setting
 * replaces the process registry, which the later uninstall-key lookups read. Folders and system
 * facts are asked of the platform's services on each call, except the temporary folder, which is
 * found once under its own mutex.
 */
#include "state/InstallPublic.h"

#include <charconv>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/FilePath.h"
#include "platform/FolderRules.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/ProcessWide.h"
#include "platform/ProfileSection.h"
#include "platform/Registry.h"
#include "platform/RegistryStore.h"
#include "platform/Services.h"
#include "platform/TextConv.h"

namespace fs = std::filesystem;

namespace {

// Size of the buffer handed to the profile reader for the whole "Config" section, in wide
// characters.
constexpr size_t kConfigSectionUnits = 1024;
// A stored InstallLocation of this many wide characters or more is rejected by
// LookUpInstallLocation.
constexpr size_t kInstallLocationUnits = 1024;
// The product's uninstall key in the default view; kUninstallKeyWow names the same key under
// WOW6432Node, where 64-bit Windows keeps the entries of 32-bit programs.
constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VX-3E61B0A9-47C2-4F1D-9A53-C2D8E07B6F14_is1";
constexpr wchar_t kUninstallKeyWow[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VX-3E61B0A9-47C2-4F1D-9A53-"
    L"C2D8E07B6F14_is1";
// Goes through QueryNativeSystemInfo, so it reads the native system information rather than the
// current process's; the lookups below choose their registry view flags from it.
bool Is64BitWindows(const CInstallPublic& state) {
    platform::SystemInfo info;
    state.QueryNativeSystemInfo(&info);
    return platform::Is64BitArchitecture(info.wProcessorArchitecture);
}

// "ui_scale": a plain decimal number above 0 and at most 10; anything else is ignored (0), with
// a log line, so a typing error leaves the desktop's scale rather than a broken window.
double ParseUiScale(const std::wstring& value) {
    if (value.empty()) return 0;
    const std::string text = platform::WideToUtf8(value);
    double scale = 0;
    // from_chars: the decimal point is "." whatever the user's locale says.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
    // The whole text must be consumed, so "1,5" stops at the comma and is refused instead of being
    // read as 1.
    const bool whole = error == std::errc() && end == text.data() + text.size();
    // The character check also refuses input that from_chars accepts: a sign, an exponent ("1e1"
    // would parse as 10), inf or nan. For example, "1.5" gives 1.5 and "10" is kept, while "10.5"
    // and "0" give 0.
    if (!whole || !(scale > 0) || scale > 10 || text.find_first_not_of("0123456789.") != std::string::npos) {
        platform::LogEventF("settings", "ui_scale \"%s\" is not a scale; the desktop's applies",
                            text.c_str());
        return 0;
    }
    return scale;
}

// The path settings: a local file by its full path, or nothing.
bool IsPathSetting(const std::wstring& name) {
    // ReadAdminSettings passes these three through platform::RefusedSettingPath before it stores
    // them.
    return name == L"ca_bundle" || name == L"signing_roots" || name == L"registry_root";
}

}  // namespace

const wchar_t* const CInstallPublic::kDefaultUpdateCheckUrl =
    L"https://update.vantorel.com/version-checking/zq/movelo-update-checking.ini";
const wchar_t* const CInstallPublic::kDefaultOfflineDownloadUrl = L"https://www.vantorel.com/movelo/download";

// The fallback install folder, for a shell that names no programs folder.
CInstallPublic::CInstallPublic() : m_strInstallDir(platform::FallbackInstallFolder()) {}

CInstallPublic::~CInstallPublic() = default;

// Every caller shares the object ProcessWide holds; the lambda runs only when there is none yet.
CInstallPublic* CInstallPublic::Instance() {
    return platform::ProcessWide<CInstallPublic>().Get([] { return new CInstallPublic(); });
}

// The next Instance call builds a new object with default members, so everything read or set
// before is gone.
void CInstallPublic::Release() {
    platform::ProcessWide<CInstallPublic>().Reset();
}

bool CInstallPublic::IsNetFrameworkSkipped() const {
    // The C runtime's _wtoi: leading white space, an optional sign, then the digits up to the
    // first other character.
    size_t pos = 0;
    while (pos < m_strInstallNetFrame.size() && std::iswspace(m_strInstallNetFrame[pos])) ++pos;
    bool negative = false;
    if (pos < m_strInstallNetFrame.size() &&
        (m_strInstallNetFrame[pos] == L'+' || m_strInstallNetFrame[pos] == L'-')) {
        negative = m_strInstallNetFrame[pos] == L'-';
        ++pos;
    }
    // Example: " +01x" skips the space, takes the plus, reads 0 then 1 and stops at x, so the
    // result is true; "-1", "" and "2" give false.
    long value = 0;
    for (; pos < m_strInstallNetFrame.size(); ++pos) {
        const wchar_t c = m_strInstallNetFrame[pos];
        if (c < L'0' || c > L'9') break;
        value = value * 10 + (c - L'0');
        if (value > 1000000) break;  // only "is it 1" matters; stop before overflow
    }
    return !negative && value == 1;
}

void CInstallPublic::ApplyConfigEntry(const std::wstring& key, const std::wstring& value) {
    // Pointers to members let one loop fill whichever known member a key names.
    static const std::pair<const wchar_t*, std::wstring CInstallPublic::*> kNamed[] = {
        {L"install_software_defaultdir_name", &CInstallPublic::m_strDefaultDirName},
        {L"install_software_defaultexe_name", &CInstallPublic::m_strDefaultExeName},
        {L"license_link_http", &CInstallPublic::m_strLicenseLink},
        {L"privacy_link_http", &CInstallPublic::m_strPrivacyLink},
        {L"install_netframe", &CInstallPublic::m_strInstallNetFrame},
        {L"insatll_software_name", &CInstallPublic::m_strSoftwareName},
        {L"install_netframe_name", &CInstallPublic::m_strNetFrameName},
        {L"editionver", &CInstallPublic::m_strEditionVer},
    };
    for (const auto& [name, member] : kNamed) {
        if (key == name) {
            // A known key repeated in the section is assigned again, so its last entry wins.
            this->*member = value;
            return;
        }
    }
    // Every other key is kept for GetRunnerClass, which looks entries up by file name.
    m_mapConfigExtra.emplace(key, value);  // the first entry of a key wins
}

bool CInstallPublic::ReadConfig(const std::wstring& programFolder) {
    const std::wstring skinFolder =
        platform::WithTrailingSeparator(programFolder) + L"skin_anima" + platform::kPathSeparator;
    const std::wstring path = skinFolder + L"Config.ini";
    // Zero-filled, so the empty string that ends the list is there even when the reader writes
    // nothing.
    std::vector<wchar_t> block(kConfigSectionUnits, L'\0');
    if (platform::GetPrivateProfileSection(L"Config", block.data(), block.size(), path) != 0) {
        // The section comes back as NUL-separated "key=value" strings ending in an empty one. For
        // example, "exe=R\0editionver=3\0\0" yields two entries, and the loop stops at the empty
        // string.
        for (size_t pos = 0; pos < block.size() && block[pos] != L'\0';) {
            const std::wstring entry(block.data() + pos);
            pos += entry.size() + 1;
            const size_t eq = entry.find(L'=');
            // Entries with no '=' or an empty key are skipped. The value keeps everything after
            // the first '=', so "a=b=c" stores "b=c" under a.
            if (eq == std::wstring::npos || eq == 0) continue;
            ApplyConfigEntry(entry.substr(0, eq), entry.substr(eq + 1));
        }
    }
    // Config.ini's names ("/Vantorel Movelo") are shared by both builds.
    m_strDefaultDirName = platform::WithNativeSeparators(m_strDefaultDirName);
    m_strDefaultExeName = platform::WithNativeSeparators(m_strDefaultExeName);
    // Runs after the skin's values. It can replace the process registry, which later lookups such
    // as FindPreviousInstall then read.
    ReadAdminSettings();
    // Runs last, so the programs folder replaces the constructor's fallback; when the shell names
    // none, the earlier folder stays.
    SetDefaultInstallDir();
    return true;
}

void CInstallPublic::ReadAdminSettings() {
    static const std::pair<const wchar_t*, std::wstring CInstallPublic::*> kTexts[] = {
        {L"update_check_url", &CInstallPublic::m_strUpdateCheckUrl},
        {L"offline_download_url", &CInstallPublic::m_strOfflineDownloadUrl},
        {L"ca_bundle", &CInstallPublic::m_strCaBundle},
        {L"signing_roots", &CInstallPublic::m_strSigningRoots},
        {L"registry_root", &CInstallPublic::m_strRegistryRoot},
        {L"product_publisher", &CInstallPublic::m_strProductPublisher},
        {L"framework_publisher", &CInstallPublic::m_strFrameworkPublisher},
        {L"revocation_offline", &CInstallPublic::m_strRevocationOffline},
    };
    // ui_scale is requested with the text settings but has no entry in kTexts, because it is
    // parsed into a double.
    std::vector<std::wstring> names{L"ui_scale"};
    for (const auto& [name, member] : kTexts) names.push_back(name);
    const platform::AdminSettingsRead read = platform::AdminSettings()->Read(names);
    // Each note from the settings reader is logged with the place it was read from.
    for (const std::string& note : read.notes) platform::LogEvent("settings", read.place + ": " + note);

    // Cleared on each read, so only names accepted by this read count as "policy".
    m_mapSettingOrigin.clear();
    for (const auto& [name, value] : read.values) {
        if (IsPathSetting(name)) {
            const std::string why = platform::RefusedSettingPath(value);
            // A non-empty reason refuses the path: the member keeps its earlier value and the name
            // stays "built-in".
            if (!why.empty()) {
                platform::LogEventF("settings", "%s \"%s\" from the %s is not used: %s",
                                    platform::WideToUtf8(name).c_str(), platform::WideToUtf8(value).c_str(),
                                    read.place.c_str(), why.c_str());
                continue;
            }
        }
        if (name == L"ui_scale") {
            m_dUiScale = ParseUiScale(value);
            // An unusable scale leaves m_dUiScale at 0 and the origin unmarked; when ui_scale is
            // absent, the earlier value stays.
            if (m_dUiScale <= 0) continue;
        }
        for (const auto& [known, member] : kTexts)
            if (name == known) this->*member = value;
        // Reached by every name that passed the checks above, ui_scale included.
        m_mapSettingOrigin[name] = "policy";
    }
    // A non-empty root replaces the process-wide registry with a CRegistryStore at that root, told
    // whether Windows is 64-bit; lookups made before this point used the previous registry.
    if (!m_strRegistryRoot.empty()) {
        platform::SetRegistry(
            std::make_shared<platform::CRegistryStore>(m_strRegistryRoot, Is64BitWindows(*this)));
    }
}

std::string CInstallPublic::GetSettingOrigin(const std::wstring& name) const {
    auto it = m_mapSettingOrigin.find(name);
    // Any name the administrator did not set, unknown names included, reports "built-in".
    return it == m_mapSettingOrigin.end() ? "built-in" : it->second;
}

std::wstring CInstallPublic::GetUpdateCheckUrl() const {
    // An empty member, whether never set or set to empty text, falls back to the built-in address.
    return m_strUpdateCheckUrl.empty() ? kDefaultUpdateCheckUrl : m_strUpdateCheckUrl;
}

std::wstring CInstallPublic::GetOfflineDownloadUrl() const {
    return m_strOfflineDownloadUrl.empty() ? kDefaultOfflineDownloadUrl : m_strOfflineDownloadUrl;
}

void CInstallPublic::SetDefaultInstallDir() {
    std::wstring programs;
    // If the shell fails or gives an empty folder, m_strInstallDir stays as it was.
    if (platform::ShellFolders()->ProgramsFolder(programs) && !programs.empty()) {
        while (programs.size() > 1 && programs.back() == platform::kPathSeparator) programs.pop_back();
        m_strInstallDir = programs;
    }
}

bool CInstallPublic::OpenInstanceGuard(const std::wstring& name) {
    std::wstring folder;
    if (!platform::ShellFolders()->RuntimeFolder(folder)) return true;  // cannot tell: do not run twice
    // TryAcquire returns a guard object only when this process took the name; keeping it in the
    // member makes the guard last as long as this instance.
    m_hGuardMapping = platform::CInstanceGuard::TryAcquire(folder, name);
    return m_hGuardMapping == nullptr;
}

bool CInstallPublic::LookUpInstallLocation(const std::wstring& path, unsigned viewFlags,
                                           std::wstring& out) const {
    platform::RegValue value;
    auto registry = platform::Registry();
    // Fails on a query error, on a value that is not a string, or on text of kInstallLocationUnits
    // characters or more; out is written only on success.
    if (registry->QueryValue(platform::RegHive::LocalMachine, path, L"InstallLocation", viewFlags, value) !=
            platform::kErrorSuccess ||
        value.type != platform::RegType::String || value.text.size() >= kInstallLocationUnits)
        return false;
    out = value.text;
    return true;
}

bool CInstallPublic::FindPreviousInstall() {
    // With 0, no view flag is added to the query.
    const unsigned view = Is64BitWindows(*this) ? 0 : platform::kKeyWow64_32Key;
    std::wstring location;
    if (!LookUpInstallLocation(kUninstallKey, view, location)) return false;
    // Only a successful lookup changes the install folder.
    m_strInstallDir = location;
    return true;
}

bool CInstallPublic::FindPreviousInstallWow() {
    // Reads the WOW6432Node key with its own flags: kKeyWow64_64Key on 64-bit Windows, none
    // otherwise.
    const unsigned view = Is64BitWindows(*this) ? platform::kKeyWow64_64Key : 0;
    std::wstring location;
    if (!LookUpInstallLocation(kUninstallKeyWow, view, location)) return false;
    m_strInstallDir = location;
    return true;
}

std::wstring CInstallPublic::GetPreviousInstallLocation() {
    // Reads the same key as FindPreviousInstall, but with kKeyWow64_32Key on 64-bit Windows, and
    // changes no member.
    const unsigned view = Is64BitWindows(*this) ? platform::kKeyWow64_32Key : 0;
    std::wstring location;
    // A failed lookup leaves location empty, so the caller gets an empty string.
    LookUpInstallLocation(kUninstallKey, view, location);
    return location;
}

void CInstallPublic::QueryNativeSystemInfo(platform::SystemInfo* info) const {
    if (info == nullptr) return;
    *info = platform::SystemInformation()->Native();
}

int CInstallPublic::GetProcessorCount() const {
    // Uses the current process's view of the system, unlike the native view behind
    // QueryNativeSystemInfo.
    return static_cast<int>(platform::SystemInformation()->Current().dwNumberOfProcessors);
}

const std::wstring& CInstallPublic::GetTempDir() {
    // Worker threads (update checks, the install thread) may ask first and at the same time.
    std::lock_guard<std::mutex> lock(m_mtxTempDir);
    // Empty means "not found yet". GetDownloadsDir never returns empty, so once set the folder is
    // not looked up again for this instance, and the returned reference stays valid.
    if (m_strTempDir.empty()) {
        std::wstring temp;
        // Without a temporary folder the Downloads folder stands in, which may be just the
        // separator.
        if (platform::ShellFolders()->TempFolder(temp) && !temp.empty())
            m_strTempDir = platform::WithTrailingSeparator(temp);
        else
            m_strTempDir = GetDownloadsDir();
    }
    return m_strTempDir;
}

std::wstring CInstallPublic::GetDownloadsDir() const {
    std::wstring downloads;
    if (!platform::ShellFolders()->DownloadsFolder(downloads) || downloads.empty())
        return std::wstring(1, platform::kPathSeparator);
    std::error_code ec;
    fs::create_directories(platform::ToPath(downloads), ec);  // a failure is ignored
    return platform::WithTrailingSeparator(downloads);
}

void CInstallPublic::SetServerTime(const std::string& utf8FileName, int64_t time) {
    // Keyed by the UTF-8 name; a second call for the same name replaces the time.
    m_mapServerTime[utf8FileName] = time;
}

int64_t CInstallPublic::GetServerTime(const std::wstring& fileName) const {
    // The wide name is converted to UTF-8 so it finds the key SetServerTime stored for the same
    // text.
    auto it = m_mapServerTime.find(platform::WideToUtf8(fileName));
    return it == m_mapServerTime.end() ? 0 : it->second;
}

std::wstring CInstallPublic::GetRunnerClass(const std::wstring& fileName) const {
    auto it = m_mapConfigExtra.find(fileName);
    // Falls back to the "exe" entry among Config.ini's extra keys. An entry with an empty value
    // still counts as found and returns empty.
    if (it == m_mapConfigExtra.end()) it = m_mapConfigExtra.find(L"exe");
    return it == m_mapConfigExtra.end() ? std::wstring() : it->second;
}

CInstallPublicPtr::~CInstallPublicPtr() = default;

CInstallPublicPtr* CInstallPublicPtr::Guard() {
    // Lives until the process ends, so the guard is held that long.
    static CInstallPublicPtr* guard = new CInstallPublicPtr();
    return guard;
}
