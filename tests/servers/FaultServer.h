#pragma once
// Our own small HTTPS server for the faults that nginx does not produce on demand: closing in the
// middle of a body, ignoring the Range header, error answers with a body, a HEAD answer without
// length or without Last-Modified or refused, stalling, a part that starts at the wrong byte, more
// bytes than asked, lengths that are not the file's, a file replaced while it is fetched (with
// If-Range answered as HTTP says), bodies of 2 GiB or without end, headers without end, and a
// proxy that asks for credentials. It runs in the test process on 127.0.0.1
// (a thread per connection, one request per connection) and records every request it reads. The
// destructor stops it, also mid-stall. On Windows the same server runs in the test-server broker
// on the Linux side, for as long as this object lives (support/BrokerSession.h).
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ServerPath.h"
#include "support/TestCertificates.h"

struct ssl_ctx_st;
using ssl_ctx_st_ptr = ssl_ctx_st*;
struct ssl_st;
using ssl_st_ptr = ssl_st*;

namespace testsupport {

class CBrokerSession;

enum class EFault {
    Normal,           // GET: honours "bytes=a-b" with 206 (200 without Range); HEAD: length, date, ranges
    CloseMidBody,     // GET: announces the whole answer, sends half of it and drops the connection
    IgnoreRange,      // GET: 200 with the whole file, whatever was asked
    NotFound,         // GET: 404 with an HTML body
    ServerError,      // GET: 500 with an HTML body
    WrongRangeStart,  // GET: 206 whose Content-Range (and body) starts at byte 0
    SendMore,         // GET: 206 from the byte asked to the file's end, past the range asked
    Stall,            // GET: reads the request and answers nothing until released or stopped
    StallMidBody,     // GET: sends half of the answer, then nothing until released or stopped
    HeadNoLength,     // HEAD: 200 without Content-Length
    HeadNoDate,       // HEAD: 200 without Last-Modified
    HeadZeroLength,   // HEAD: 200 with Content-Length 0
    HeadRefused,      // HEAD: 405 with the length of its HTML body
    HeadRangesNone,   // HEAD: 200 with length, date and "Accept-Ranges: none"
    HeadShortLength,  // HEAD: 200 announcing one byte less than the file holds
    HeadHugeLength,   // HEAD: 200 announcing 4 GiB
    HugeTotal,        // GET: 206 of the byte asked whose Content-Range gives a total of 4 GiB
    ShortWholeFile,   // GET: 200 without length, half of the file, then a clean close
    HugeBody,         // GET: 200 announcing 2 GiB and sending them, until the client hangs up
    EndlessChunked,   // GET: 200, chunked, chunks without end until the client hangs up
    EndlessHeaders,   // GET: 200 whose headers never end, until the client hangs up
};

struct FaultRequest {
    std::string strMethod;
    std::string strPath;
    std::string strRange;  // the Range header's value, empty when absent
    std::string strUserAgent;
    std::string strIfRange;  // the If-Range header's value, empty when absent
};

class CFaultServer {
public:
    explicit CFaultServer(const CTestCertificates& certs);
    ~CFaultServer();
    CFaultServer(const CFaultServer&) = delete;
    CFaultServer& operator=(const CFaultServer&) = delete;

    // Listens on a free port of 127.0.0.1. False when the certificate or the socket fails.
    bool Start();
    // Releases stalls, closes every connection and waits for the threads. Safe to call twice.
    void Stop();

    // The bytes served for every path without a file of its own.
    void SetContent(std::string bytes);
    // The bytes served for one path (e.g. "/movelo.ini").
    void SetFile(const std::string& path, std::string bytes);
    // Last-Modified of every answer (seconds since 1970, UTC).
    void SetLastModified(std::time_t time);
    // Behaviour of GET requests: queued faults apply to the next GETs in order, then the default.
    void SetGetDefault(EFault fault);
    void PushGetFault(EFault fault);
    void SetHeadFault(EFault fault);
    // Ends every stall now (later stalls still wait).
    void ReleaseStalls();
    // The ETag of every answer from now on (quoted, as sent); empty: none is sent.
    void SetETag(const std::string& etag);
    // Once `afterRequests` requests have been read, the next ones see `bytes` at `path`, with
    // that Last-Modified and ETag: a release published in the middle of a download. Several
    // replacements apply in turn.
    void ReplaceAfter(size_t afterRequests, const std::string& path, std::string bytes, std::time_t time,
                      const std::string& etag);
    // A plain-HTTP proxy on another free port of 127.0.0.1 that answers every request (CONNECT
    // included) with 407. Returns its port; 0 when it cannot listen. Stopped by Stop.
    int StartRefusingProxy();

    int Port() const { return m_nPort; }
    std::string Url(const std::string& path) const;  // "https://<kServerHost>:<port>/<path>"
    std::vector<FaultRequest> Requests() const;
    size_t CountRequests(const std::string& method) const;
    // Waits (at most `seconds`) until `count` requests of that method have been read.
    bool WaitForRequests(const std::string& method, size_t count, int seconds) const;

private:
    const CTestCertificates& m_certs;
    int m_nPort = 0;
#ifdef _WIN32
    std::unique_ptr<CBrokerSession> m_pSession;
    bool m_bStopped = false;
#else
    struct Answer;
    struct Replacement {
        size_t nAfter = 0;
        std::string strPath, strBytes, strETag;
        std::time_t tModified = 0;
        bool bPending = false;
    };
    void AcceptLoop();
    void ProxyLoop();
    // Sends an endless or huge answer of the given fault until the client hangs up.
    void Stream(ssl_st_ptr ssl, EFault fault);
    void Serve(int fd);
    EFault NextFault(const std::string& method);
    std::string ContentFor(const std::string& path) const;
    bool WaitWhileStalled();

    ssl_ctx_st_ptr m_pContext = nullptr;
    int m_nListen = -1;
    int m_nWake[2] = {-1, -1};
    std::thread m_thAccept;

    mutable std::mutex m_mtx;
    mutable std::condition_variable m_cv;
    bool m_bStopping = false;
    uint64_t m_nReleases = 0;
    std::vector<std::thread> m_vecConnections;
    std::vector<int> m_vecOpenFds;
    std::vector<FaultRequest> m_vecRequests;
    std::string m_strContent;
    std::map<std::string, std::string> m_mapFiles;
    std::time_t m_tLastModified = 1700000000;
    EFault m_eGetDefault = EFault::Normal;
    std::deque<EFault> m_queGetFaults;
    EFault m_eHead = EFault::Normal;
    std::string m_strETag;
    std::deque<Replacement> m_queReplacements;
    int m_nProxyListen = -1;
    std::thread m_thProxy;
#endif
};

}  // namespace testsupport
