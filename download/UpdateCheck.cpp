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

// Range workers probe their file at the same time; the installer state's server-time table has no
// lock of its own.
std::mutex g_mtxProbeRecord;
std::map<std::string, std::string> g_mapValidators;  // guarded by g_mtxProbeRecord

constexpr char kDigestSuffix[] = ".sha256";

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// Ends the transfer (a write error) once the body would pass the cap; nothing past it is kept.
size_t AppendToBuffer(char* data, size_t size, size_t count, void* userdata) {
    auto* body = static_cast<std::string*>(userdata);
    if (size * count > kMaxCheckBytes - body->size()) return 0;
    body->append(data, size * count);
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
void RecordProbe(const std::string& url, const RemoteFileFacts& facts) {
    std::lock_guard<std::mutex> lock(g_mtxProbeRecord);
    CInstallPublic* state = CInstallPublic::Instance();
    if (facts.nServerTime >= 0) state->SetServerTime(platform::FileNameOfUrl(url), facts.nServerTime);
    if (facts.nSize != 0)
        g_mapValidators[url] = facts.strValidator;
    else
        g_mapValidators.erase(url);
}

// What the fetch of the update-check file came to, beside its body.
struct FetchOutcome {
    std::string body;
    long status = 0;  // 0: no answer
    CURLcode result = CURLE_OK;
    bool tooLarge = false;
    bool proxyAuth = false;
};

FetchOutcome Fetch(const std::string& url, const download::TransferSettings& settings) {
    FetchOutcome outcome;
    outcome.result = CURLE_FAILED_INIT;
    EasyHandle handle(curl_easy_init());
    if (!handle) return outcome;
    CURL* h = handle.get();
    if (!download::ApplyTransferPolicy(h, kMaxRedirects, settings)) return outcome;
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
    // An announced length past the cap ends the transfer before its body.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxCheckBytes));
    // A redirect off https or past the hop limit is a failed transfer, whatever arrived before it;
    // otherwise the result does not matter: the body is what counts.
    outcome.result = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &outcome.status);
    long connectCode = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    outcome.proxyAuth = connectCode == 407;
    outcome.tooLarge = outcome.result == CURLE_FILESIZE_EXCEEDED ||
                       (outcome.result == CURLE_WRITE_ERROR && outcome.status != 0);
    if (outcome.result == CURLE_UNSUPPORTED_PROTOCOL || outcome.result == CURLE_TOO_MANY_REDIRECTS ||
        outcome.tooLarge || outcome.proxyAuth)
        outcome.body.clear();
    return outcome;
}

// Why a check gave no usable address.
FailureReason CheckFailure(const FetchOutcome& fetched) {
    FailureReason failure;
    if (fetched.proxyAuth) {
        failure.kind = FailureClass::ProxyAuthRequired;
    } else if (fetched.tooLarge) {
        failure.kind = FailureClass::CheckTooLarge;
    } else if (fetched.status == 0) {
        failure.kind = FailureClass::CheckUnreachable;
    } else if (fetched.status >= 400) {
        failure.kind = FailureClass::CheckStatus;
        failure.code = fetched.status;
    } else {
        failure.kind = FailureClass::CheckNothingOffered;
    }
    return failure;
}

// "<file name>.sha256=<hex>": a digest for that file; any other key is not ours.
void ReadDigestEntry(const std::string& key, const std::string& value, DigestMap& digests) {
    const size_t suffix = sizeof(kDigestSuffix) - 1;
    if (key.size() <= suffix || key.compare(key.size() - suffix, suffix, kDigestSuffix) != 0) return;
    const std::string name = key.substr(0, key.size() - suffix);
    Sha256Digest digest{};
    if (ParseSha256Hex(value, digest))
        digests[name] = digest;
    else
        platform::LogEventF("check", "the sha256 of %s is not 64 hex digits: ignored", name.c_str());
}

}  // namespace

std::string FetchText(const std::string& url, const download::TransferSettings& settings) {
    return Fetch(url, settings).body;
}

bool ReadUpdateCheckFile(const std::wstring& path, std::string& offlineUrl, UrlSizeMap& map,
                         DigestMap* digests) {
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
        else if (digests != nullptr)
            ReadDigestEntry(platform::WideToUtf8(key), value, *digests);
    }
    return true;
}

std::string GetProbedValidator(const std::string& url) {
    std::lock_guard<std::mutex> lock(g_mtxProbeRecord);
    const auto it = g_mapValidators.find(url);
    return it == g_mapValidators.end() ? std::string() : it->second;
}

uint32_t ProbeRemoteFile(const std::string& url) {
    return ProbeAddress(url).nSize;
}

RemoteFileFacts ProbeAddress(const std::string& url, const download::TransferSettings& settings) {
    const RemoteFileFacts facts = ProbeRemote(url, settings);
    RecordProbe(url, facts);
    platform::LogEventF("probe", "%s status=%ld size=%u server-time=%lld ranges=%s%s", url.c_str(),
                        facts.nStatus, facts.nSize, static_cast<long long>(facts.nServerTime),
                        facts.bRangesServed ? "yes" : "no", facts.bUnreachable ? " unreachable" : "");
    return facts;
}

UrlSizeMap RunUpdateCheck(const std::string& url, FailureReason* failure) {
    return RunUpdateCheck(url, download::InstallerTransferSettings(), failure);
}

UrlSizeMap RunUpdateCheck(const std::string& url, const download::TransferSettings& settings,
                          FailureReason* failure, ProbeTable* probes) {
    UrlSizeMap map;
    const FetchOutcome fetched = Fetch(url, settings);
    const std::string& body = fetched.body;
    platform::LogEventF("check", "%s status=%ld bytes=%zu result=%s", url.c_str(), fetched.status,
                        body.size(), curl_easy_strerror(fetched.result));
    const std::wstring workingFile = CInstallPublic::Instance()->GetTempDir() + kWorkingFileName;
    WriteWorkingFile(workingFile, body);
    DigestMap digests;
    if (!body.empty()) {
        std::string offlineUrl;
        ReadUpdateCheckFile(workingFile, offlineUrl, map, &digests);
        for (const auto& [name, digest] : digests)
            platform::LogEventF("check", "%s sha256=%s", name.c_str(), Sha256Hex(digest).c_str());
        for (auto& [address, size] : map) {
            const RemoteFileFacts facts = ProbeAddress(address, settings);
            size = facts.nSize;
            if (probes != nullptr) (*probes)[address] = facts;
        }
        if (!offlineUrl.empty()) CInstallPublic::Instance()->SetOfflineUrl(platform::Utf8ToWide(offlineUrl));
    }
    SetExpectedDigests(digests);
    std::error_code ec;
    std::filesystem::remove(platform::ToPath(workingFile), ec);
    if (failure != nullptr) *failure = map.empty() ? CheckFailure(fetched) : FailureReason();
    if (map.empty()) platform::LogEvent("check", "nothing usable: " + DescribeFailure(CheckFailure(fetched)));
    return map;
}
