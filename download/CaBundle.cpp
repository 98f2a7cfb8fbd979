#include "download/CaBundle.h"

#include <curl/curl.h>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"

namespace download {
namespace {

constexpr char kBegin[] = "-----BEGIN CERTIFICATE-----";
constexpr char kEnd[] = "-----END CERTIFICATE-----";
constexpr size_t kLineChars = 64;

bool IsBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The base64 of a block's body without its spaces and line ends; empty when anything else is in
// it, or padding stands anywhere but at the end.
std::string Base64Body(const std::string& body) {
    std::string digits;
    size_t padding = 0;
    for (char c : body) {
        if (IsSpace(c)) continue;
        if (c == '=') {
            if (++padding > 2) return "";
        } else if (!IsBase64(c) || padding > 0) {
            return "";
        }
        digits += c;
    }
    return digits.size() % 4 == 0 ? digits : "";
}

}  // namespace

std::string CertificateBlocks(const std::string& text) {
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t begin = text.find(kBegin, at);
        if (begin == std::string::npos) break;
        const size_t bodyStart = begin + sizeof kBegin - 1;
        const size_t end = text.find(kEnd, bodyStart);
        if (end == std::string::npos) break;
        // A second BEGIN before the END: the first block has lost its end; start again there.
        const size_t nested = text.find(kBegin, bodyStart);
        if (nested != std::string::npos && nested < end) {
            at = nested;
            continue;
        }
        at = end + sizeof kEnd - 1;
        const std::string digits = Base64Body(text.substr(bodyStart, end - bodyStart));
        if (digits.empty()) continue;
        out += kBegin;
        out += '\n';
        for (size_t i = 0; i < digits.size(); i += kLineChars) {
            out.append(digits, i, kLineChars);
            out += '\n';
        }
        out += kEnd;
        out += '\n';
    }
    return out;
}

bool ReadCaBundle(const std::wstring& path, std::string& pem) {
    pem.clear();
    const std::filesystem::path file = platform::ToPath(path);
    if (file.empty()) return false;
    std::string bytes;
    if (!platform::ReadFileBytes(file, bytes, kMaxCaBundleBytes + 1) || bytes.size() > kMaxCaBundleBytes)
        return false;
    pem = CertificateBlocks(bytes);
    return !pem.empty();
}

long RevocationOptions(bool /*privateBundle*/) {
    // The same for both: see the header. libcurl reads these bits with Schannel only; OpenSSL
    // checks no revocation unless asked to, and is not asked.
    return CURLSSLOPT_REVOKE_BEST_EFFORT;
}

std::string DescribeRevocation(bool privateBundle) {
    return std::string("revocation best effort (") +
           (privateBundle ? "the ca_bundle's CAs" : "the system store") +
           "): a revoked certificate fails, an unreachable or missing revocation server does not";
}

bool ApplyTrust(CURL* handle, const std::wstring& bundle) {
    bool ok = curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, RevocationOptions(!bundle.empty())) == CURLE_OK;
    if (bundle.empty()) return ok;
    std::string pem;
    if (!ReadCaBundle(bundle, pem)) return false;
    curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
    ok = curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK && ok;
    // In place of the built-in bundle and folder, not beside them: OpenSSL would otherwise trust
    // the system's roots as well.
    ok = curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr) == CURLE_OK && ok;
    // Schannel knows no CA folder, and says so: then there is none to turn off.
    const CURLcode folder = curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    return (folder == CURLE_OK || folder == CURLE_NOT_BUILT_IN) && ok;
}

}  // namespace download
