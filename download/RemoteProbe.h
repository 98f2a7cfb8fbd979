#pragma once
// The size probe of a setup program's address: what the server tells about the file before any
// range is fetched. Nothing here touches the installer state; UpdateCheck records the server time.
#include <cstdint>
#include <string>

#include "download/TransferPolicy.h"
#include "state/FailureReason.h"

struct RemoteFileFacts {
    uint32_t nSize = 0;  // bytes; 0 when unusable: no answer, an error, no length, 4 GiB or more
    int64_t nServerTime =
        -1;  // Last-Modified of the answer that gave the size (seconds since 1970); -1: none
    bool bRangesServed = true;  // false: "Accept-Ranges: none", or a ranged GET answered with the whole file
    long nStatus = 0;           // HTTP status of the last answer; 0: none came
    bool bUnreachable = false;  // no connection to the server could be made
    bool bProxyAuth = false;    // a proxy answered 407 to the tunnel request
    // What identifies this version of the file for If-Range: the strong ETag of the answer that
    // gave the size, else its Last-Modified text; empty when it gave neither (or one unusable).
    std::string strValidator;
    // Why no size came (unreachable, a proxy's 407, an error status); no failure with a size.
    FailureReason failure;
};

// The failure of `facts` for the page: none when a size came, else what the answer (or its
// absence) says, naming the file of `url`.
FailureReason ProbeFailureOf(const std::string& url, const RemoteFileFacts& facts);

// The validator of an answer's headers, by the rule above; a weak ETag ("W/...") cannot serve
// If-Range, so Last-Modified stands in. Texts that are not usable header values count as absent.
std::string ChooseValidator(const std::string& etag, const std::string& lastModified);
// Printable ASCII only, 1 to kMaxValidatorBytes bytes.
constexpr size_t kMaxValidatorBytes = 256;
bool IsUsableValidator(const std::string& text);

// A HEAD request, redirects followed as for the ranges (https only, at most 5 hops). A 2xx answer
// whose length is 1 byte to 4 GiB - 1 gives the size. When the server answered HEAD without giving
// a size (an error status, a refusal, no length), or gave one without "Accept-Ranges: bytes" or
// "none", one GET of byte 0 ("Range: bytes=0-0") follows: a 206 with "Content-Range: bytes
// 0-0/TOTAL" gives TOTAL; a 200 tells that ranges are not served, and its length gives the size.
// When both answers give a size they must agree, else the size is 0. Anything else gives 0. A
// server that cannot be reached is asked once. Blocks (each request at most 3 s); never throws;
// any thread. The facts' failure is filled.
RemoteFileFacts ProbeRemote(const std::string& url, const download::TransferSettings& settings);
