/*
 * Turns on peer and host verification for an easy handle, pointing it at the installer state's CA
 * bundle when one is set.
 */
#include "download/TransferTls.h"

#include <string>

#include "app/InstallPublic.h"
#include "platform/TextConv.h"

namespace download {

bool ApplyTlsSettings(CURL* handle) {
    bool ok = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    // Each result is folded into ok after its call, so later settings are still tried when an
    // earlier one fails.
    ok = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK && ok;
    const std::wstring bundle = CInstallPublic::Instance()->GetCaBundle();
    if (!bundle.empty()) {
        const std::string path = platform::WideToUtf8(bundle);
        ok = curl_easy_setopt(handle, CURLOPT_CAINFO, path.c_str()) == CURLE_OK && ok;
    }
    return ok;
}

}  // namespace download
