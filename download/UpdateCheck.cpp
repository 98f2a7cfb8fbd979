#include "download/UpdateCheck.h"

#include <curl/curl.h>
// curl.h brings <windows.h> on Windows, whose A/W macro would rename our reader to the system's.
#undef GetPrivateProfileSection

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "download/RemoteProbe.h"
#include "download/TransferPolicy.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/ProfileSection.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"

namespace {

constexpr long kTimeoutSeconds = 3;
constexpr long kMaxRedirects = 3;
constexpr size_t kSectionUnits = 4096;
constexpr wchar_t kWorkingFileName[] = L"installFile.ini";

// Range workers probe their file at the same time; the installer state's tables have no lock of
// their own.
std::mutex g_mtxProbeRecord;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

size_t AppendToBuffer(char* data, size_t size, size_t count, void* userdata) {
    static_cast<std::string*>(userdata)->append(data, size * count);
    return size * count;
}

// The body as it arrived; a failure to write leaves no usable section behind, which the caller
// treats like an empty answer.
void WriteWorkingFile(const std::wstring& path, const std::string& body) {
    FILE* file = platform::OpenFileStream(platform::ToPath(path), platform::FileMode::Write);
    if (file == nullptr) return;
    if (!body.empty()) std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
}

// Why a probe gave no size; no failure when it gave one.
FailureReason ProbeFailure(const std::string& url, const RemoteFileFacts& facts) {
    FailureReason failure;
    if (facts.nSize != 0) return failure;
    failure.file = platform::FileNameOfUrl(url);
    if (facts.bUnreachable || facts.nStatus == 0) {
        failure.kind = FailureClass::FileUnreachable;
    } else {
        failure.kind = FailureClass::FileStatus;
        failure.code = facts.nStatus;
    }
    return failure;
}

void RecordProbe(const std::string& url, const RemoteFileFacts& facts) {
    std::lock_guard<std::mutex> lock(g_mtxProbeRecord);
    CInstallPublic* state = CInstallPublic::Instance();
    if (facts.nServerTime >= 0) state->SetServerTime(platform::FileNameOfUrl(url), facts.nServerTime);
    state->SetRangesServed(url, facts.bRangesServed);
    state->SetProbeFailure(url, ProbeFailure(url, facts));
}

// What the fetch of the update-check file came to, beside its body.
struct FetchOutcome {
    std::string body;
    long status = 0;  // 0: no answer
    CURLcode result = CURLE_OK;
};

FetchOutcome Fetch(const std::string& url) {
    FetchOutcome outcome;
    outcome.result = CURLE_FAILED_INIT;
    EasyHandle handle(curl_easy_init());
    if (!handle) return outcome;
    CURL* h = handle.get();
    if (!download::ApplyTransferPolicy(h, kMaxRedirects)) return outcome;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_DNS_CACHE_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HEADER, 0L);
    // Progress stays off: with no progress function installed, libcurl would draw its own meter
    // on standard error.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendToBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &outcome.body);
    // A redirect off https or past the hop limit is a failed transfer, whatever arrived before it;
    // otherwise the result does not matter: the body is what counts.
    outcome.result = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &outcome.status);
    if (outcome.result == CURLE_UNSUPPORTED_PROTOCOL || outcome.result == CURLE_TOO_MANY_REDIRECTS)
        outcome.body.clear();
    return outcome;
}

// Why a check gave no usable address.
FailureReason CheckFailure(const FetchOutcome& fetched) {
    FailureReason failure;
    if (fetched.status == 0) {
        failure.kind = FailureClass::CheckUnreachable;
    } else if (fetched.status >= 400) {
        failure.kind = FailureClass::CheckStatus;
        failure.code = fetched.status;
    } else {
        failure.kind = FailureClass::CheckNothingOffered;
    }
    return failure;
}

}  // namespace

std::string FetchText(const std::string& url) {
    return Fetch(url).body;
}

bool ReadUpdateCheckFile(const std::wstring& path, std::string& offlineUrl, UrlSizeMap& map) {
    std::vector<wchar_t> block(kSectionUnits, L'\0');
    platform::GetPrivateProfileSection(L"Movelo", block.data(), block.size(), path);
    for (size_t pos = 0; pos < block.size() && block[pos] != L'\0';) {
        const std::wstring entry(block.data() + pos);
        pos += entry.size() + 1;
        const size_t eq = entry.find(L'=');
        if (eq == std::wstring::npos || eq == 0) continue;
        const std::wstring key = entry.substr(0, eq);
        const std::string value = platform::WideToAnsi(entry.substr(eq + 1));
        if (key == L"DownLoadUrl")
            offlineUrl = value;
        else if (key == L"FrameworkUrl" || key == L"CheckUpdateDownLoadUrl")
            map.emplace(value, 0);
    }
    return true;
}

uint32_t ProbeRemoteFile(const std::string& url) {
    const RemoteFileFacts facts = ProbeRemote(url);
    RecordProbe(url, facts);
    platform::LogEventF("probe", "%s status=%ld size=%u server-time=%lld ranges=%s%s", url.c_str(),
                        facts.nStatus, facts.nSize, static_cast<long long>(facts.nServerTime),
                        facts.bRangesServed ? "yes" : "no", facts.bUnreachable ? " unreachable" : "");
    return facts.nSize;
}

UrlSizeMap RunUpdateCheck(const std::string& url, FailureReason* failure) {
    UrlSizeMap map;
    const FetchOutcome fetched = Fetch(url);
    const std::string& body = fetched.body;
    platform::LogEventF("check", "%s status=%ld bytes=%zu result=%s", url.c_str(), fetched.status,
                        body.size(), curl_easy_strerror(fetched.result));
    const std::wstring workingFile = CInstallPublic::Instance()->GetTempDir() + kWorkingFileName;
    WriteWorkingFile(workingFile, body);
    if (!body.empty()) {
        std::string offlineUrl;
        ReadUpdateCheckFile(workingFile, offlineUrl, map);
        for (auto& [address, size] : map) size = ProbeRemoteFile(address);
        if (!offlineUrl.empty()) CInstallPublic::Instance()->SetOfflineUrl(platform::Utf8ToWide(offlineUrl));
    }
    std::error_code ec;
    std::filesystem::remove(platform::ToPath(workingFile), ec);
    if (failure != nullptr) *failure = map.empty() ? CheckFailure(fetched) : FailureReason();
    if (map.empty()) platform::LogEvent("check", "nothing usable: " + DescribeFailure(CheckFailure(fetched)));
    return map;
}
