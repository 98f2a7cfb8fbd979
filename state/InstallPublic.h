#pragma once
// The installer's process-wide state: the configuration read from the skin folder's Config.ini
// (section "Config"), the settings an administrator made (platform/AdminSettings.h), the user's
// choices, the values one window hands to the next, what the update check learned
// and a few facts about the machine.
//
// No lock of its own: the flow separates writers and readers of a member in time (the windows
// work on the first thread; the update check writes the offline address, server times and range
// support before its callback; workers read the configuration, folders and server times after
// that). Only the creation and release of the shared instance are locked.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/InstanceGuard.h"
#include "platform/SystemInfo.h"
#include "state/FailureReason.h"

struct InstallPoint {
    int32_t x = 0;
    int32_t y = 0;
};

class CInstallPublic {
public:
    CInstallPublic();
    virtual ~CInstallPublic();
    CInstallPublic(const CInstallPublic&) = delete;
    CInstallPublic& operator=(const CInstallPublic&) = delete;

    // The shared instance, made on first use (thread-safe). After Release a fresh one is made.
    static CInstallPublic* Instance();
    static void Release();

    int GetResult() const { return m_nResult; }
    void SetResult(int result) { m_nResult = result; }
    int GetFlowStatus() const { return m_nFlowStatus; }
    void SetFlowStatus(int status) { m_nFlowStatus = status; }
    InstallPoint GetSavedWindowPos() const { return m_ptWindowPos; }
    void SetSavedWindowPos(InstallPoint pt) { m_ptWindowPos = pt; }
    const std::wstring& GetInstallDir() const { return m_strInstallDir; }
    void SetInstallDir(const std::wstring& dir) { m_strInstallDir = dir; }
    bool GetExperience() const { return m_bExperience; }
    void SetExperience(bool on) { m_bExperience = on; }
    const std::wstring& GetLanguage() const { return m_strLanguage; }
    void SetLanguage(const std::wstring& code) { m_strLanguage = code; }

    std::wstring GetDefaultDirName() const { return m_strDefaultDirName; }
    std::wstring GetDefaultExeName() const { return m_strDefaultExeName; }
    std::wstring GetLicenseLink() const { return m_strLicenseLink; }
    std::wstring GetPrivacyLink() const { return m_strPrivacyLink; }
    std::wstring GetEditionVer() const { return m_strEditionVer; }
    std::wstring GetSoftwareName() const { return m_strSoftwareName; }
    std::wstring GetNetFrameName() const { return m_strNetFrameName; }
    std::wstring GetOfflineUrl() const { return m_strOfflineUrl; }
    void SetOfflineUrl(const std::wstring& url) { m_strOfflineUrl = url; }

    // True when install_netframe, read as a decimal integer by the C runtime's _wtoi rules (leading
    // white space and a sign allowed, the digits up to the first other character; none count as 0), is 1.
    bool IsNetFrameworkSkipped() const;

    // Reads "<programFolder>skin_anima/Config.ini" (section "Config") and the administrator's
    // settings (never a section of the skin's file: the skin folder is the user's to write), then
    // sets the install folder to the programs folder. Always true.
    bool ReadConfig(const std::wstring& programFolder);

    // True when another process holds the guard of that name; otherwise this instance now holds it.
    bool OpenInstanceGuard(const std::wstring& name);

    // The previous installation's "InstallLocation" under the view rules of a 32-bit program.
    bool FindPreviousInstall();     // sets the install folder when found
    bool FindPreviousInstallWow();  // sets the install folder when found
    std::wstring GetPreviousInstallLocation();

    // Does nothing when given no target.
    void QueryNativeSystemInfo(platform::SystemInfo* info) const;
    int GetProcessorCount() const;

    // The private temporary folder, found once per instance; ends with a separator. Any thread.
    const std::wstring& GetTempDir();
    // The Downloads folder, made when missing; ends with a separator. "/" when there is no profile.
    std::wstring GetDownloadsDir() const;

    void SetServerTime(const std::string& utf8FileName, int64_t time);
    // 0 for a name that was never set.
    int64_t GetServerTime(const std::wstring& fileName) const;

    // The runner specification for a setup file: its own entry, else the "exe" entry, else empty.
    std::wstring GetRunnerClass(const std::wstring& fileName) const;

    // The administrator's settings (empty text: the built-in default applies). A path setting that
    // names no local file by a full path (platform::RefusedSettingPath) is ignored and logged.
    std::wstring GetUpdateCheckUrl() const;  // never empty: the built-in address when unset
    // The offline download page when the update check brought none; never empty.
    std::wstring GetOfflineDownloadUrl() const;
    std::wstring GetCaBundle() const { return m_strCaBundle; }
    std::wstring GetSigningRoots() const { return m_strSigningRoots; }
    std::wstring GetRegistryRoot() const { return m_strRegistryRoot; }
    // The screen scale the owner chose ("ui_scale", a number such as 1.5 or 2); 0 when unset or
    // not a number above 0, so the desktop's scale applies.
    double GetUiScale() const { return m_dUiScale; }
    // The publishers the product setup and the framework installer must be signed by, and what an
    // unreachable revocation server means ("allow" or "fail"); empty: the built-in pins and policy.
    std::wstring GetProductPublisher() const { return m_strProductPublisher; }
    std::wstring GetFrameworkPublisher() const { return m_strFrameworkPublisher; }
    std::wstring GetRevocationOffline() const { return m_strRevocationOffline; }
    // Where a setting in effect came from: "policy" when the administrator set it, else "built-in".
    std::string GetSettingOrigin(const std::wstring& name) const;
    void SetUpdateCheckUrl(const std::wstring& url) { m_strUpdateCheckUrl = url; }
    void SetOfflineDownloadUrl(const std::wstring& url) { m_strOfflineDownloadUrl = url; }
    void SetCaBundle(const std::wstring& path) { m_strCaBundle = path; }
    void SetSigningRoots(const std::wstring& path) { m_strSigningRoots = path; }

    static const wchar_t* const kDefaultUpdateCheckUrl;
    static const wchar_t* const kDefaultOfflineDownloadUrl;

private:
    void SetDefaultInstallDir();
    void ApplyConfigEntry(const std::wstring& key, const std::wstring& value);
    void ReadAdminSettings();
    bool LookUpInstallLocation(const std::wstring& path, unsigned viewFlags, std::wstring& out) const;

    int m_nResult = 0;
    int m_nFlowStatus = 1;
    InstallPoint m_ptWindowPos;
    std::wstring m_strInstallDir;
    std::map<std::string, int64_t> m_mapServerTime;
    std::map<std::wstring, std::wstring> m_mapConfigExtra;
    bool m_bExperience = true;
    std::wstring m_strLanguage = L"en";
    std::wstring m_strDefaultDirName;
    std::wstring m_strDefaultExeName;
    std::wstring m_strLicenseLink;
    std::wstring m_strPrivacyLink;
    std::wstring m_strOfflineUrl;
    std::wstring m_strInstallNetFrame;
    std::wstring m_strTempDir;
    std::mutex m_mtxTempDir;  // the folder is found on first request, which may come from any thread
    std::wstring m_strSoftwareName;
    std::wstring m_strNetFrameName;
    std::wstring m_strEditionVer;
    // The single-instance guard, when this instance took it (stands for the mapping and its view).
    std::unique_ptr<platform::CInstanceGuard> m_hGuardMapping;

    // Our own settings.
    std::wstring m_strUpdateCheckUrl;
    std::wstring m_strOfflineDownloadUrl;
    std::wstring m_strCaBundle;
    std::wstring m_strSigningRoots;
    std::wstring m_strRegistryRoot;
    std::wstring m_strProductPublisher;
    std::wstring m_strFrameworkPublisher;
    std::wstring m_strRevocationOffline;
    double m_dUiScale = 0;
    std::map<std::wstring, std::string> m_mapSettingOrigin;
};

// Holds only the single-instance guard, for the whole life of the process.
class CInstallPublicPtr : public CInstallPublic {
public:
    ~CInstallPublicPtr() override;
    static CInstallPublicPtr* Guard();
};
