#pragma once
// The policy every transfer of the installer shares: HTTPS only, for the first address and for
// every address a redirect leads to, at most a given number of redirects, and peer and host
// verification against the CA bundle of the transfer settings (the system store when none is
// set), and a bound on the headers of the answers (256 KiB together): a server that sends more
// ends the transfer.
#include <string>

// libcurl's easy handle, as curl.h declares it; curl.h stays in .cpp files (it brings <windows.h>).
typedef void CURL;

class CInstallPublic;

namespace download {

// Redirects the address of a setup program may take: the probe and every range alike.
constexpr long kFileRedirects = 5;

// What a transfer needs from the installer's settings, handed down as a value: built once by the
// flow, copied into every probe and range, so no transfer reads the installer state.
struct TransferSettings {
    std::wstring strCaBundle;  // a CA bundle file; empty: the system store
};

// The settings as `state` holds them.
TransferSettings TransferSettingsOf(const CInstallPublic& state);
// The settings of the process's installer state: the default of the download functions for
// callers outside the flow (tools, tests), which set up the installer state themselves.
TransferSettings InstallerTransferSettings();

// Applies the policy to an easy handle (redirects are followed). Returns false when libcurl
// refuses one of the settings; the caller must then not transfer. Any thread.
bool ApplyTransferPolicy(CURL* handle, long maxRedirects, const TransferSettings& settings);

}  // namespace download
