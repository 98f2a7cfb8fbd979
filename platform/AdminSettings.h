#pragma once
// The settings that decide what is downloaded, whom it trusts and what runs (the update-check and
// offline addresses, the TLS CA bundle, the signing roots and publishers, the registry store) come
// only from a place that an administrator alone can write. On Windows that is the policy key
// HKLM\SOFTWARE\Policies\Vantorel\Movelo, text values named as the settings, which is how group
// policy configures software. On Linux it is /etc/vantorel-movelo/settings.ini, section
// "Settings", used only when root owns the file and its folder and neither may be written by group
// or others. Nothing beside the program (its skin folder), in the user's profile or in the
// environment can set them: those places are the unelevated user's.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace platform {

struct AdminSettingsRead {
    // The settings found, by name, values as written. Only the names asked for; an empty value
    // counts as not set.
    std::map<std::wstring, std::wstring> values;
    // Where they were looked for ("policy key HKLM\...", "file /etc/..."), for the log.
    std::string place;
    // Why the place or a value was not used, one line each, for the log.
    std::vector<std::string> notes;
};

class IAdminSettings {
public:
    virtual ~IAdminSettings() = default;
    // Reads the settings of the given names. Never fails: a place that is missing, unreadable or
    // not trusted gives no values and says why in `notes`. Any thread.
    virtual AdminSettingsRead Read(const std::vector<std::wstring>& names) = 0;
};

// The policy key, read through the registry service in the 64-bit view (where group policy
// writes), so that a test's scratch registry stands in for the machine's.
class CPolicyKeySettings : public IAdminSettings {
public:
    AdminSettingsRead Read(const std::vector<std::wstring>& names) override;
    static constexpr const wchar_t* kKey = L"SOFTWARE\\Policies\\Vantorel\\Movelo";
};

#ifndef _WIN32
// The settings file below `root` ("" for the machine's own /etc), trusted only when `owner` (root
// on a real machine; a test's own user in its scratch folder) owns the file and its folder, the
// file is a regular file reached without a link, and neither is writable by group or others.
class CSettingsFile : public IAdminSettings {
public:
    explicit CSettingsFile(std::wstring root = L"", unsigned owner = 0);
    AdminSettingsRead Read(const std::vector<std::wstring>& names) override;
    // "<root>/etc/vantorel-movelo/settings.ini".
    std::wstring Path() const;

private:
    std::wstring m_strRoot;
    unsigned m_nOwner;
};
#endif

// Why a path setting (ca_bundle, signing_roots, registry_root) cannot be used; empty when it can.
// It must name a local place by a full path: on Windows a drive letter path, never a network path
// (which would hand the administrator's credentials to that host), a device or a "\\?\" path, nor
// a device name as a component; on Linux an absolute path outside /dev and /proc. No "." or ".."
// components on either.
std::string RefusedSettingPath(const std::wstring& path);

}  // namespace platform
