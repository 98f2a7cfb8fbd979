#pragma once
// How transfers decide whom to trust. A CA bundle the administrator names (ca_bundle) is read here,
// through the wide path, and handed to libcurl as bytes: libcurl would open a named file through
// the ANSI code page on Windows, so a bundle below "C:\Users\Jürgen" could not be read.
//
// Revocation, one policy with or without a private bundle: best effort. A certificate that its CA
// reports revoked fails; a CA that publishes no revocation data (a private or TLS-inspecting CA),
// or whose revocation server cannot be reached (firewalls, captive portals), does not. A strict
// check would fail every transfer on those networks, and for a private CA always.
#include <cstddef>
#include <string>

// libcurl's easy handle, as curl.h declares it; curl.h stays in .cpp files (it brings <windows.h>).
typedef void CURL;

namespace download {

// Far above any real bundle (the public roots together are about 220 KiB).
constexpr size_t kMaxCaBundleBytes = 4u << 20;

// The well-formed PEM certificate blocks of `text`, in order, each rewritten as BEGIN line, base64
// in lines of 64, END line. Everything else (comments, keys, a block with a foreign character or
// without its end) is dropped. Empty when no block is left. Pure; any thread.
std::string CertificateBlocks(const std::string& text);

// The certificates of the bundle at `path`. False when the file cannot be read, is larger than
// kMaxCaBundleBytes, or holds no well-formed certificate block. Any thread.
bool ReadCaBundle(const std::wstring& path, std::string& pem);

// libcurl's CURLSSLOPT_* bits for the revocation policy above; `privateBundle` is whether
// ca_bundle is set. Pure.
long RevocationOptions(bool privateBundle);
// The policy in words, for the log.
std::string DescribeRevocation(bool privateBundle);

// Sets the handle's trust: the revocation options, and the bundle's certificates in place of the
// system store when `bundle` is not empty. False when libcurl refuses a setting or the bundle
// cannot be read; the caller must then not transfer (never the system store in its place). Any
// thread.
bool ApplyTrust(CURL* handle, const std::wstring& bundle);

}  // namespace download
