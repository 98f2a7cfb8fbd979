#pragma once
// The update check: fetch the update-check file, read its "Movelo" section and probe every listed
// program address for its size, the server's modification time and whether byte ranges are served.
//
// Every function here runs on the calling thread, blocks for the transfers it makes (each limited
// to 3 seconds) and never throws. Calls from several threads at once are safe.
#include <cstdint>
#include <map>
#include <string>

#include "download/ExpectedDigest.h"
#include "download/RemoteProbe.h"
#include "download/TransferPolicy.h"
#include "state/FailureReason.h"

// Program address (UTF-8) -> size in bytes; 0 means unknown. Ascending by address bytes.
using UrlSizeMap = std::map<std::string, uint32_t>;
// Program address (UTF-8) -> what its probe found (ranges served, why it gave no size).
using ProbeTable = std::map<std::string, RemoteFileFacts>;

// The whole check: fetch `url`, keep the body as "installFile.ini" in the temporary folder while
// it is read, probe each listed address, store the offline download address (when listed) in
// the installer state, delete the working file. Returns the map; empty when nothing usable came,
// and then `failure` (when given) tells why: the server could not be reached, answered with an
// HTTP error status, or offered nothing usable. Each probe's facts (and why it gave no size) go
// to `probes` when given. Every fetch and probe is one line in the installer's log.
// The body is capped at kMaxCheckBytes: a longer answer (announced or sent) ends the transfer at
// once, nothing of it is written, and the check fails as CheckTooLarge. A proxy that answers 407
// fails it as ProxyAuthRequired. The digests the file names replace the kept ones
// (ExpectedDigest.h).
constexpr size_t kMaxCheckBytes = 64 * 1024;
UrlSizeMap RunUpdateCheck(const std::string& url, const download::TransferSettings& settings,
                          FailureReason* failure = nullptr, ProbeTable* probes = nullptr);
// The same with the settings of the installer state (InstallerTransferSettings).
UrlSizeMap RunUpdateCheck(const std::string& url, FailureReason* failure = nullptr);

// A plain GET (redirects followed) into memory. Returns whatever body arrived, possibly nothing;
// an HTTP error page comes back like any other body. A body past kMaxCheckBytes gives nothing.
std::string FetchText(const std::string& url,
                      const download::TransferSettings& settings = download::InstallerTransferSettings());

// Reads the "Movelo" section of a saved update-check file: "DownLoadUrl" sets `offlineUrl` (the
// last one wins), "CheckUpdateDownLoadUrl" and "FrameworkUrl" add their address with size 0 when
// it is not in `map` yet. Key names match exactly. "<file name>.sha256" with 64 hex digits adds
// that file's digest to `digests` (when given); a value of another form is logged and ignored.
// Always returns true.
bool ReadUpdateCheckFile(const std::wstring& path, std::string& offlineUrl, UrlSizeMap& map,
                         DigestMap* digests = nullptr);

// The size probe (ProbeRemote in RemoteProbe.h). Records in the installer state the server's
// modification time from the answer that gave the size, under the file name of `url`, and keeps
// the answer's validator for GetProbedValidator. Returns the facts, with why no size came.
RemoteFileFacts ProbeAddress(const std::string& url, const download::TransferSettings& settings =
                                                         download::InstallerTransferSettings());
// ProbeAddress's size alone; 0 when it is unusable.
uint32_t ProbeRemoteFile(const std::string& url);
// The validator (ETag, else Last-Modified) of the last probe of `url` that gave a size; empty
// when there was none or the server sent neither.
std::string GetProbedValidator(const std::string& url);
