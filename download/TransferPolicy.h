#pragma once
// The policy every transfer of the installer shares: HTTPS only, for the first address and for
// every address a redirect leads to, at most a given number of redirects, and peer and host
// verification against the CA bundle of the installer state (the system store when none is set),
// and a bound on the headers of the answers (256 KiB together): a server that sends more ends the
// transfer.

// libcurl's easy handle, as curl.h declares it; curl.h stays in .cpp files (it brings <windows.h>).
typedef void CURL;

namespace download {

// Redirects the address of a setup program may take: the probe and every range alike.
constexpr long kFileRedirects = 5;

// Applies the policy to an easy handle (redirects are followed). Returns false when libcurl
// refuses one of the settings; the caller must then not transfer. Any thread; reads the
// installer state's CA bundle, which is fixed before transfers start.
bool ApplyTransferPolicy(CURL* handle, long maxRedirects);

}  // namespace download
