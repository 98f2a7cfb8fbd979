#pragma once
// The TLS settings every transfer of the installer shares: peer and host verification on,
// against the CA bundle of the installer state (the system store when none is set).
#include <curl/curl.h>

namespace download {

// Applies the settings to an easy handle. Returns false when libcurl refuses one of them.
// Any thread; reads the installer state's CA bundle, which is fixed before transfers start.
bool ApplyTlsSettings(CURL* handle);

}  // namespace download
