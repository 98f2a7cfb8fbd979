/*
 * Learns what a download plan needs about a remote file through libcurl: its size, the server's
 * modification time, a validator, whether byte ranges are served, and why it failed if it did.
 * ProbeFacts first sends a HEAD. If that gives a 2xx with a length and an Accept-Ranges of "bytes"
 * or "none", the probe stops there. Otherwise it sends a GET for byte 0 only, and StopAtBody cuts
 * that GET off at the body. The size from that answer is checked against the HEAD's in TakeSize.
 * ProbeRemote then attaches the failure, which stays empty when a size was found.
 */
#include "download/RemoteProbe.h"

#include <curl/curl.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "download/TransferPolicy.h"
#include "platform/Paths.h"

namespace {

constexpr long kTimeoutSeconds = 3;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// What one request learned; every field is taken from the last answer, after redirects.
struct Answer {
    long nStatus = 0;      // 0: no answer
    uint32_t nLength = 0;  // usable Content-Length, else 0
    int64_t nServerTime = -1;
    std::string strAcceptRanges;
    std::string strContentRange;
    std::string strValidator;
    bool bProxyAuth = false;
};

// Stops a GET at the first byte of the answer's body: the headers are all that is wanted, and a
// server that ignores the range would send the whole file. Bodies of redirects are passed over.
size_t StopAtBody(char*, size_t size, size_t count, void* userdata) {
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(userdata), CURLINFO_RESPONSE_CODE, &status);
    // Returning fewer bytes than offered makes curl abort with CURLE_WRITE_ERROR, which Perform
    // accepts. The status comes from the handle that NewRequest set as write data.
    return status >= 300 && status < 400 ? size * count : 0;
}

std::string LastHeader(CURL* handle, const char* name) {
    curl_header* header = nullptr;
    // Origin CURLH_HEADER with request -1 selects the headers of the last request, after
    // redirects; an absent header gives an empty string.
    if (curl_easy_header(handle, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header->value == nullptr)
        return {};
    return header->value;
}

// Digits only, as a whole; false for anything else and for values past 2^63.
bool ParseCount(const std::string& text, uint64_t& value) {
    // Eighteen digits reach at most 999,999,999,999,999,999, which is below 2^63, so the
    // accumulation cannot overflow.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// 4 GiB and more cannot be described by the downloader's 32-bit sizes.
uint32_t UsableSize(uint64_t value) {
    // A value of 0 means unusable. For example, 4,294,967,296 bytes gives 0, while 5000 gives
    // 5000.
    return value >= 1 && value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
}

uint32_t UsableSize(const std::string& text) {
    uint64_t value = 0;
    return ParseCount(text, value) ? UsableSize(value) : 0;
}

// "bytes 0-0/TOTAL" exactly (the unit in any letter case); 0 for anything else.
uint32_t TotalOfFirstByte(const std::string& contentRange) {
    constexpr char kPrefix[] = "bytes 0-0/";
    constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
    if (contentRange.size() <= kPrefixLength ||
        ::strncasecmp(contentRange.c_str(), kPrefix, kPrefixLength) != 0)
        return 0;
    return UsableSize(contentRange.substr(kPrefixLength));
}

bool HasToken(const std::string& list, const char* token) {
    size_t begin = 0;
    // The `<=` lets an empty list, or a trailing comma, be checked as one empty token. In "none,
    // Bytes" the token "bytes" is found after trimming, regardless of case.
    while (begin <= list.size()) {
        size_t end = list.find(',', begin);
        if (end == std::string::npos) end = list.size();
        size_t first = begin, last = end;
        while (first < last && std::isspace(static_cast<unsigned char>(list[first]))) ++first;
        while (last > first && std::isspace(static_cast<unsigned char>(list[last - 1]))) --last;
        if (last - first == std::strlen(token) &&
            ::strncasecmp(list.c_str() + first, token, last - first) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

EasyHandle NewRequest(const std::string& url, const download::TransferSettings& settings) {
    EasyHandle handle(curl_easy_init());
    if (!handle) return handle;
    CURL* h = handle.get();
    // The chain stops at the first failing option, and the reset returns an empty handle, which
    // the callers treat as learning nothing.
    const bool ok = download::ApplyTransferPolicy(h, download::kFileRedirects, settings) &&
                    curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_TIMEOUT, kTimeoutSeconds) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_DNS_CACHE_TIMEOUT, kTimeoutSeconds) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, StopAtBody) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_WRITEDATA, h) == CURLE_OK;
    if (!ok) handle.reset();
    return handle;
}

// Runs the request; `unreachable` tells that no connection to the server could be made.
Answer Perform(CURL* handle, bool& unreachable) {
    Answer answer;
    const CURLcode result = curl_easy_perform(handle);
    // Only resolve and connect failures count as unreachable; a timeout or other error leaves the
    // answer empty with status 0.
    unreachable = result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_CONNECT;
    long connectCode = 0;
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    answer.bProxyAuth = connectCode == 407;
    // A write error is the stop at the body: the answer's head is complete.
    if (result != CURLE_OK && result != CURLE_WRITE_ERROR) return answer;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.nStatus);
    answer.nLength = UsableSize(LastHeader(handle, "Content-Length"));
    const std::string modified = LastHeader(handle, "Last-Modified");
    // curl_getdate gives -1 for a date it cannot parse, which matches the field's "unknown" value.
    if (!modified.empty()) answer.nServerTime = static_cast<int64_t>(curl_getdate(modified.c_str(), nullptr));
    answer.strAcceptRanges = LastHeader(handle, "Accept-Ranges");
    answer.strContentRange = LastHeader(handle, "Content-Range");
    answer.strValidator = ChooseValidator(LastHeader(handle, "ETag"), modified);
    return answer;
}

// Takes a size learned by the ranged GET; a size the HEAD gave must agree with it.
void TakeSize(RemoteFileFacts& facts, uint32_t size, int64_t serverTime, const std::string& validator) {
    // If the HEAD said 5000 bytes with ETag "a" and the GET says 5000 with "b", both the size and
    // the time are discarded. If the HEAD had no validator, the GET's validator is taken.
    if (facts.nSize == 0) {
        facts.nSize = size;
        facts.nServerTime = serverTime;
        facts.strValidator = validator;
    } else if (size != facts.nSize ||
               (!validator.empty() && !facts.strValidator.empty() && validator != facts.strValidator)) {
        // The two answers describe different versions: none of them can be planned for.
        facts.nSize = 0;
        facts.nServerTime = -1;
        facts.strValidator.clear();
    } else if (facts.strValidator.empty()) {
        facts.strValidator = validator;
    }
}

}  // namespace

bool IsUsableValidator(const std::string& text) {
    if (text.empty() || text.size() > kMaxValidatorBytes) return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
}

std::string ChooseValidator(const std::string& etag, const std::string& lastModified) {
    // Only a quoted ETag is taken, so a weak one such as W/"x" falls back to Last-Modified.
    if (IsUsableValidator(etag) && etag.size() >= 2 && etag.front() == '"' && etag.back() == '"') return etag;
    return IsUsableValidator(lastModified) ? lastModified : std::string();
}

FailureReason ProbeFailureOf(const std::string& url, const RemoteFileFacts& facts) {
    FailureReason failure;
    if (facts.nSize != 0) return failure;
    failure.file = platform::FileNameOfUrl(url);
    // Proxy authentication is checked first, then no connection or no status, and any other answer
    // is reported by its status code.
    if (facts.bProxyAuth) {
        failure.kind = FailureClass::ProxyAuthRequired;
    } else if (facts.bUnreachable || facts.nStatus == 0) {
        failure.kind = FailureClass::FileUnreachable;
    } else {
        failure.kind = FailureClass::FileStatus;
        failure.code = facts.nStatus;
    }
    return failure;
}

namespace {

RemoteFileFacts ProbeFacts(const std::string& url, const download::TransferSettings& settings) {
    RemoteFileFacts facts;
    EasyHandle head = NewRequest(url, settings);
    if (!head || curl_easy_setopt(head.get(), CURLOPT_NOBODY, 1L) != CURLE_OK) return facts;
    bool unreachable = false;
    const Answer headAnswer = Perform(head.get(), unreachable);
    facts.nStatus = headAnswer.nStatus;
    facts.bProxyAuth = headAnswer.bProxyAuth;
    // A proxy demanding authentication is reported as unreachable, and no GET is tried.
    if (unreachable || headAnswer.bProxyAuth) {
        facts.bUnreachable = true;
        return facts;
    }
    if (headAnswer.nStatus >= 200 && headAnswer.nStatus < 300 && headAnswer.nLength != 0) {
        facts.nSize = headAnswer.nLength;
        facts.nServerTime = headAnswer.nServerTime;
        facts.strValidator = headAnswer.strValidator;
        // A 2xx HEAD without a clear Accept-Ranges still falls through to the ranged GET, which
        // decides ranges and confirms the size.
        if (HasToken(headAnswer.strAcceptRanges, "bytes")) return facts;
        if (HasToken(headAnswer.strAcceptRanges, "none")) {
            facts.bRangesServed = false;
            return facts;
        }
    }

    EasyHandle get = NewRequest(url, settings);
    if (!get || curl_easy_setopt(get.get(), CURLOPT_RANGE, "0-0") != CURLE_OK) return facts;
    const Answer getAnswer = Perform(get.get(), unreachable);
    facts.bUnreachable = unreachable;
    // When the GET gets no answer, the status from the HEAD is kept for the failure report.
    if (getAnswer.nStatus != 0) facts.nStatus = getAnswer.nStatus;
    if (getAnswer.nStatus == 206) {
        const uint32_t total = TotalOfFirstByte(getAnswer.strContentRange);
        // A 206 without a readable total replaces all facts gathered so far.
        if (total != 0)
            TakeSize(facts, total, getAnswer.nServerTime, getAnswer.strValidator);
        else
            facts = RemoteFileFacts{0, -1, true, getAnswer.nStatus, false, false, {}, {}};
    } else if (getAnswer.nStatus == 200) {
        facts.bRangesServed = false;
        if (getAnswer.nLength != 0)
            TakeSize(facts, getAnswer.nLength, getAnswer.nServerTime, getAnswer.strValidator);
    }
    return facts;
}

}  // namespace

RemoteFileFacts ProbeRemote(const std::string& url, const download::TransferSettings& settings) {
    RemoteFileFacts facts = ProbeFacts(url, settings);
    facts.failure = ProbeFailureOf(url, facts);
    return facts;
}
