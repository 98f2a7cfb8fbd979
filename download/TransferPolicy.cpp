#include "download/TransferPolicy.h"

#include <curl/curl.h>

#include <string>

#include "download/CaBundle.h"
#include "state/InstallPublic.h"

namespace download {
namespace {

// A redirect to plain http would hand the setup program to anyone on the path.
bool RestrictToHttps(CURL* handle) {
#if CURL_AT_LEAST_VERSION(7, 85, 0)
    return curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
#else
    return curl_easy_setopt(handle, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS)) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS)) == CURLE_OK;
#endif
}

// Every header of every answer (redirects included) together; far above what a real server sends.
constexpr long kMaxHeaderBytes = 256 * 1024;

// Ends the transfer once the headers pass their bound, whatever the server keeps sending.
size_t LimitHeaders(char*, size_t size, size_t count, void* userdata) {
    long received = 0;
    curl_easy_getinfo(static_cast<CURL*>(userdata), CURLINFO_HEADER_SIZE, &received);
    return static_cast<size_t>(received) + size * count > static_cast<size_t>(kMaxHeaderBytes) ? 0
                                                                                               : size * count;
}

// The one place that tells libcurl which roots to trust (download/CaBundle.h).
bool ApplyCaBundle(CURL* handle, const TransferSettings& settings) {
    return ApplyTrust(handle, settings.strCaBundle);
}

}  // namespace

TransferSettings TransferSettingsOf(const CInstallPublic& state) {
    TransferSettings settings;
    settings.strCaBundle = state.GetCaBundle();
    return settings;
}

TransferSettings InstallerTransferSettings() {
    return TransferSettingsOf(*CInstallPublic::Instance());
}

bool ApplyTransferPolicy(CURL* handle, long maxRedirects, const TransferSettings& settings) {
    bool ok = RestrictToHttps(handle);
    ok = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle, CURLOPT_MAXREDIRS, maxRedirects) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, LimitHeaders) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle, CURLOPT_HEADERDATA, handle) == CURLE_OK && ok;
    ok = ApplyCaBundle(handle, settings) && ok;
    return ok;
}

}  // namespace download
