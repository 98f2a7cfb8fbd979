/*
 * A loopback HTTPS test server that answers each request with a chosen fault, plus an optional
 * plain TCP proxy that refuses every client with 407. Start binds a listener and starts
 * AcceptLoop, which starts one Serve thread per connection. Serve reads the request head, records
 * it, picks a fault with NextFault, applies any due ReplaceAfter entries, then builds and writes
 * the answer, or streams or stalls instead. All shared state is guarded by m_mtx, and m_cv wakes
 * request waiters and stalled answers. Stop wakes and joins every thread before closing sockets
 * and freeing the TLS context.
 */
#include "servers/FaultServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace testsupport {
namespace {

// Reading a request head stops at the blank line or once this many bytes are buffered; a head
// still unfinished at that point gets no answer.
constexpr size_t kMaxRequestBytes = 16384;
// A stalled answer waits at most this long for ReleaseStalls or Stop, then carries on.
constexpr auto kStallLimit = std::chrono::seconds(60);
// Used as both receive and send timeout on accepted sockets, so a silent client cannot hold a
// thread forever.
constexpr int kSocketTimeoutSeconds = 10;
// 2^32, sent as a length or total that does not fit in 32 bits.
constexpr const char* kFourGiB = "4294967296";
// The HugeBody stream announces this length and stops after sending exactly this many bytes, which
// is a whole number of 64 KiB blocks.
constexpr uint64_t kTwoGiB = uint64_t{1} << 31;
constexpr size_t kStreamBlock = 64 * 1024;

// Produces the fixed HTTP date form, for example 0 becomes "Thu, 01 Jan 1970 00:00:00 GMT". Both
// Last-Modified and the If-Range comparison use it, so the strings match exactly.
std::string HttpDate(std::time_t time) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    ::gmtime_r(&time, &tm);
    char text[64];
    std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Matches case-insensitively on a lowercased copy, whose offsets equal the original's. The leading
// "\r\n" keeps the request line out of the search and stops "Range" from matching "If-Range".
// Leading spaces are skipped, and "" is returned when the header is absent.
std::string HeaderValue(const std::string& request, const std::string& name) {
    std::string lower = request;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::string key = "\r\n" + name + ":";
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t at = lower.find(key);
    if (at == std::string::npos) return "";
    size_t begin = at + key.size();
    while (begin < request.size() && request[begin] == ' ') ++begin;
    const size_t end = request.find("\r\n", begin);
    return request.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// SSL_write takes an int length, so data goes in slices of at most 1 MiB, and partial writes
// advance the pointer. It returns false on any failed or closed write.
bool WriteAll(SSL* ssl, const char* data, size_t size) {
    while (size > 0) {
        const int n = SSL_write(ssl, data, static_cast<int>(std::min<size_t>(size, 1 << 20)));
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// "bytes=a-b" or "bytes=a-"; false when absent or of another form.
bool ParseRange(const std::string& range, uint64_t& first, uint64_t& last, bool& open) {
    unsigned long long a = 0, b = 0;
    open = false;
    if (std::sscanf(range.c_str(), "bytes=%llu-%llu", &a, &b) == 2) {
        first = a;
        last = b;
        return true;
    }
    if (std::sscanf(range.c_str(), "bytes=%llu-", &a) == 1) {
        first = a;
        open = true;
        return true;
    }
    return false;
}

}  // namespace

// The response Serve builds before writing its head and body.
struct CFaultServer::Answer {
    int nStatus = 200;
    std::string strReason = "OK";
    std::vector<std::string> vecHeaders;
    std::string strBody;
    std::string strAnnounced;  // Content-Length as sent; empty: the body's size (which may be cut shorter)
    // False leaves out Content-Length, so only the connection closing marks the end of the body.
    bool bLength = true;
    // False leaves out Last-Modified.
    bool bDate = true;
};

CFaultServer::CFaultServer(const CTestCertificates& certs) : m_certs(certs) {}

CFaultServer::~CFaultServer() {
    Stop();
}

// Binds to loopback with port 0 so the kernel picks a free port, which is then read back for Url.
// Both poll loops watch the wake pipe's read end, and Stop writes to it. On failure, whatever was
// already opened is released by Stop.
bool CFaultServer::Start() {
    ::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test process
    m_pContext = SSL_CTX_new(TLS_server_method());
    if (m_pContext == nullptr ||
        SSL_CTX_use_certificate_chain_file(m_pContext, m_certs.CertFile().c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_pContext, m_certs.KeyFile().c_str(), SSL_FILETYPE_PEM) != 1)
        return false;
    m_nListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (m_nListen < 0 || ::bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_nListen, 64) != 0 ||
        ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(m_nWake, O_CLOEXEC) != 0)
        return false;
    m_nPort = ntohs(addr.sin_port);
    m_thAccept = std::thread(&CFaultServer::AcceptLoop, this);
    return true;
}

// Runs only once, guarded by m_bStopping. Setting the flag and notifying ends stalls and streams,
// the pipe ends both poll loops, and the accept thread is joined before m_vecConnections is taken
// so no thread can be added afterwards. The TLS context is freed last because Serve threads use
// it.
void CFaultServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_bStopping) return;
        m_bStopping = true;
    }
    m_cv.notify_all();
    // The byte is never read, so the pipe stays readable and wakes AcceptLoop and ProxyLoop alike.
    if (m_nWake[1] >= 0) (void)!::write(m_nWake[1], "x", 1);
    if (m_thAccept.joinable()) m_thAccept.join();
    if (m_thProxy.joinable()) m_thProxy.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        // Each connection is joined outside the lock, because Serve takes m_mtx just before it
        // returns.
        for (int fd : m_vecOpenFds) ::shutdown(fd, SHUT_RDWR);  // unblocks reads and writes
        connections.swap(m_vecConnections);
    }
    for (std::thread& th : connections) th.join();
    // Iterating over references lets each descriptor be reset to -1 as well as closed.
    for (int& fd :
         {std::ref(m_nListen), std::ref(m_nWake[0]), std::ref(m_nWake[1]), std::ref(m_nProxyListen)}) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (m_pContext != nullptr) SSL_CTX_free(m_pContext);
    m_pContext = nullptr;
}

// This is the body for any path with no SetFile entry.
void CFaultServer::SetContent(std::string bytes) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_strContent = std::move(bytes);
}

void CFaultServer::SetFile(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_mapFiles[path] = std::move(bytes);
}

void CFaultServer::SetLastModified(std::time_t time) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_tLastModified = time;
}

void CFaultServer::SetGetDefault(EFault fault) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_eGetDefault = fault;
}

// Each non-HEAD request takes the next queued fault in order, and the SetGetDefault fault applies
// once the queue is empty.
void CFaultServer::PushGetFault(EFault fault) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_queGetFaults.push_back(fault);
}

// Applies to every HEAD request and is never used up.
void CFaultServer::SetHeadFault(EFault fault) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_eHead = fault;
}

// A counter rather than a flag, so one call frees every stall waiting at that moment while later
// stalls wait anew.
void CFaultServer::ReleaseStalls() {
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        ++m_nReleases;
    }
    m_cv.notify_all();
}

void CFaultServer::SetETag(const std::string& etag) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_strETag = etag;
}

// Serve applies the entry once the recorded request count exceeds afterRequests, before answering.
// With 2, the third request already gets the new bytes, date and ETag. Only the front entry is
// checked, so entries take effect in queue order.
void CFaultServer::ReplaceAfter(size_t afterRequests, const std::string& path, std::string bytes,
                                std::time_t time, const std::string& etag) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_queReplacements.push_back({afterRequests, path, std::move(bytes), etag, time, true});
}

// Returns the proxy's port, or 0 if it could not listen. Stop joins its thread through the same
// wake pipe.
int CFaultServer::StartRefusingProxy() {
    m_nProxyListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (m_nProxyListen < 0 || ::bind(m_nProxyListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_nProxyListen, 16) != 0 ||
        ::getsockname(m_nProxyListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    m_thProxy = std::thread(&CFaultServer::ProxyLoop, this);
    return ntohs(addr.sin_port);
}

// Serves one connection at a time on this thread over plain TCP. For example, "CONNECT host:443
// HTTP/1.1" is recorded with method CONNECT and path host:443, in the same list that
// WaitForRequests counts.
void CFaultServer::ProxyLoop() {
    for (;;) {
        pollfd fds[2] = {{m_nProxyListen, POLLIN, 0}, {m_nWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        const int fd = ::accept4(m_nProxyListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        timeval timeout{kSocketTimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        FaultRequest seen;
        const size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
        if (sp1 != std::string::npos && sp2 != std::string::npos) {
            seen.strMethod = request.substr(0, sp1);
            seen.strPath = request.substr(sp1 + 1, sp2 - sp1 - 1);
            std::lock_guard<std::mutex> lock(m_mtx);
            m_vecRequests.push_back(seen);
        }
        m_cv.notify_all();
        // The size minus one leaves out the string's terminating NUL.
        static const char kAnswer[] =
            "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
            "realm=\"movelo-test\"\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!::send(fd, kAnswer, sizeof(kAnswer) - 1, MSG_NOSIGNAL);
        ::close(fd);
    }
}

// Writes its own head and ignores the Answer. HugeBody announces 2^31 bytes and sends them,
// EndlessChunked sends chunks forever, and EndlessHeaders never ends the head. It checks
// m_bStopping before each block, and the socket shutdown in Stop also makes WriteAll fail.
void CFaultServer::Stream(ssl_st_ptr ssl, EFault fault) {
    std::string head = "HTTP/1.1 200 OK\r\n";
    if (fault == EFault::HugeBody) head += "Content-Length: " + std::to_string(kTwoGiB) + "\r\n";
    if (fault == EFault::EndlessChunked) head += "Transfer-Encoding: chunked\r\n";
    // Leaving out the blank line keeps the header block open, so the filler blocks arrive as more
    // header lines.
    if (fault != EFault::EndlessHeaders) head += "Connection: close\r\n\r\n";
    if (!WriteAll(ssl, head.data(), head.size())) return;
    std::string block(kStreamBlock, '[');
    if (fault == EFault::EndlessChunked) {
        char size[32];
        // The chunk size is in hex, so 65536 becomes "10000\r\n".
        std::snprintf(size, sizeof(size), "%zx\r\n", block.size());
        block = size + block + "\r\n";
    } else if (fault == EFault::EndlessHeaders) {
        block = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    }
    uint64_t sent = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            if (m_bStopping) return;
        }
        if (fault == EFault::HugeBody && sent >= kTwoGiB) return;
        if (!WriteAll(ssl, block.data(), block.size())) return;  // the client hung up
        sent += block.size();
    }
}

// The path is joined after "/", so it is given without a leading slash.
std::string CFaultServer::Url(const std::string& path) const {
    return std::string("https://") + kServerHost + ":" + std::to_string(m_nPort) + "/" + path;
}

std::vector<FaultRequest> CFaultServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecRequests;
}

size_t CFaultServer::CountRequests(const std::string& method) const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return std::count_if(m_vecRequests.begin(), m_vecRequests.end(),
                         [&](const FaultRequest& r) { return r.strMethod == method; });
}

// Returns false if the count is not reached within the given seconds. Serve and ProxyLoop notify
// after each recorded request, and proxy requests count too.
bool CFaultServer::WaitForRequests(const std::string& method, size_t count, int seconds) const {
    std::unique_lock<std::mutex> lock(m_mtx);
    return m_cv.wait_for(lock, std::chrono::seconds(seconds), [&] {
        return static_cast<size_t>(
                   std::count_if(m_vecRequests.begin(), m_vecRequests.end(),
                                 [&](const FaultRequest& r) { return r.strMethod == method; })) >= count;
    });
}

// Each descriptor is recorded so Stop can shut it down. A connection accepted after Stop has set
// the flag is closed rather than served.
void CFaultServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_nWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        const int fd = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_bStopping) {
            ::close(fd);
            return;
        }
        m_vecOpenFds.push_back(fd);
        m_vecConnections.emplace_back(&CFaultServer::Serve, this, fd);
    }
}

// HEAD never consumes the GET queue, and every other method takes the next queued fault.
EFault CFaultServer::NextFault(const std::string& method) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (method == "HEAD") return m_eHead;
    if (m_queGetFaults.empty()) return m_eGetDefault;
    const EFault fault = m_queGetFaults.front();
    m_queGetFaults.pop_front();
    return fault;
}

std::string CFaultServer::ContentFor(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mtx);
    auto it = m_mapFiles.find(path);
    return it == m_mapFiles.end() ? m_strContent : it->second;
}

// Takes a snapshot of the counter first, so only releases after this call end the wait. It returns
// true on release or on the kStallLimit timeout, and false when stopping.
bool CFaultServer::WaitWhileStalled() {
    std::unique_lock<std::mutex> lock(m_mtx);
    const uint64_t releases = m_nReleases;
    m_cv.wait_for(lock, kStallLimit, [&] { return m_bStopping || m_nReleases != releases; });
    return !m_bStopping;
}

// Handles one connection from handshake to close.
void CFaultServer::Serve(int fd) {
    timeval timeout{kSocketTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    SSL* ssl = SSL_new(m_pContext);
    SSL_set_fd(ssl, fd);
    bool clean = false;
    std::string request;
    if (SSL_accept(ssl) == 1) {
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
            const int n = SSL_read(ssl, buffer, sizeof(buffer));
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
    }
    // A connection whose head never completed, through a failed handshake, a timeout or an
    // overlong head, is neither recorded nor answered.
    if (request.find("\r\n\r\n") != std::string::npos) {
        FaultRequest seen;
        const size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
        seen.strMethod = request.substr(0, sp1);
        seen.strPath = request.substr(sp1 + 1, sp2 - sp1 - 1);
        seen.strRange = HeaderValue(request, "Range");
        seen.strUserAgent = HeaderValue(request, "User-Agent");
        seen.strIfRange = HeaderValue(request, "If-Range");
        const EFault fault = NextFault(seen.strMethod);
        std::time_t modified;
        std::string etag;
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_vecRequests.push_back(seen);
            // Replacements become due as recorded requests pile up, and more than one can apply at
            // once.
            while (!m_queReplacements.empty() && m_vecRequests.size() > m_queReplacements.front().nAfter) {
                Replacement& next = m_queReplacements.front();
                m_mapFiles[next.strPath] = std::move(next.strBytes);
                m_tLastModified = next.tModified;
                m_strETag = next.strETag;
                m_queReplacements.pop_front();
            }
            modified = m_tLastModified;
            etag = m_strETag;
        }
        m_cv.notify_all();
        // The query is stripped, so "file.bin?x=1" is served from "file.bin".
        const std::string content = ContentFor(seen.strPath.substr(0, seen.strPath.find('?')));

        Answer answer;
        const uint64_t size = content.size();
        uint64_t first = 0, last = size == 0 ? 0 : size - 1;
        bool open = false;
        // If-Range names the version the client wants a part of; another version is sent whole.
        const bool sameVersion = seen.strIfRange.empty() || (!etag.empty() && seen.strIfRange == etag) ||
                                 seen.strIfRange == HttpDate(modified);
        const bool ranged = ParseRange(seen.strRange, first, last, open) && sameVersion;
        // Clamps the end, so "bytes=10-999" on 100 bytes gives last 99, and an open range runs to
        // the end.
        if (open || last >= size) last = size == 0 ? 0 : size - 1;
        auto part = [&](uint64_t from, uint64_t to, const std::string& total) {
            answer.nStatus = 206;
            answer.strReason = "Partial Content";
            answer.vecHeaders.push_back("Content-Range: bytes " + std::to_string(from) + "-" +
                                        std::to_string(to) + "/" + total);
            answer.vecHeaders.push_back("Accept-Ranges: bytes");
            answer.strBody = content.substr(from, to - from + 1);
        };
        const std::string whole = std::to_string(size);
        auto error = [&](int status, const char* reason) {
            answer.nStatus = status;
            answer.strReason = reason;
            answer.strBody =
                "<html><body><h1>" + std::to_string(status) + " " + reason + "</h1></body></html>\n";
        };
        const bool head = seen.strMethod == "HEAD";
        // The order matters: HEAD handling, then whole-file faults and errors, then ignored or
        // unranged requests, then unsatisfiable ranges, then the range faults.
        if (head && fault == EFault::HeadRefused) {
            error(405, "Not Allowed");
        } else if (head) {
            answer.strBody = content;
            answer.bLength = fault != EFault::HeadNoLength;
            answer.bDate = fault != EFault::HeadNoDate;
            if (fault == EFault::HeadZeroLength) answer.strBody.clear();
            // A 100-byte content is announced as 99.
            if (fault == EFault::HeadShortLength) answer.strAnnounced = std::to_string(size - 1);
            if (fault == EFault::HeadHugeLength) answer.strAnnounced = kFourGiB;
            answer.vecHeaders.push_back(fault == EFault::HeadRangesNone ? "Accept-Ranges: none"
                                                                        : "Accept-Ranges: bytes");
        } else if (fault == EFault::ShortWholeFile) {
            // Half the body with no Content-Length, so the client sees a shorter 200 ended by the
            // close.
            answer.strBody = content.substr(0, size / 2);
            answer.bLength = false;
        } else if (fault == EFault::NotFound) {
            error(404, "Not Found");
        } else if (fault == EFault::ServerError) {
            error(500, "Internal Server Error");
        } else if (fault == EFault::IgnoreRange || !ranged) {
            answer.strBody = content;
        } else if (first >= size) {
            error(416, "Range Not Satisfiable");
        } else if (fault == EFault::WrongRangeStart) {
            // The requested length is sent from offset 0, so "bytes=10-19" gets the range 0-9.
            part(0, last - first, whole);
        } else if (fault == EFault::SendMore) {
            // Sends everything from first to the end, whatever end was asked for.
            part(first, size - 1, whole);
        } else {
            part(first, last, fault == EFault::HugeTotal ? kFourGiB : whole);
        }
        // For HEAD this announces the body's size even though no body is sent.
        if (answer.strAnnounced.empty()) answer.strAnnounced = std::to_string(answer.strBody.size());

        std::string head_text =
            "HTTP/1.1 " + std::to_string(answer.nStatus) + " " + answer.strReason + "\r\n";
        if (answer.bLength) head_text += "Content-Length: " + answer.strAnnounced + "\r\n";
        if (answer.bDate) head_text += "Last-Modified: " + HttpDate(modified) + "\r\n";
        if (!etag.empty()) head_text += "ETag: " + etag + "\r\n";
        for (const std::string& h : answer.vecHeaders) head_text += h + "\r\n";
        head_text += "Connection: close\r\n\r\n";

        const bool streamed = !head && (fault == EFault::HugeBody || fault == EFault::EndlessChunked ||
                                        fault == EFault::EndlessHeaders);
        // Waits before writing anything, then closes with no response at all.
        const bool stallFirst = !head && fault == EFault::Stall;
        const bool halfOnly = !head && (fault == EFault::CloseMidBody || fault == EFault::StallMidBody);
        if (streamed) {
            Stream(ssl, fault);
        } else if (stallFirst) {
            WaitWhileStalled();
        } else if (WriteAll(ssl, head_text.data(), head_text.size()) && !head) {
            // The head announces the full length while only half the body is sent, and clean stays
            // false.
            const size_t send = halfOnly ? answer.strBody.size() / 2 : answer.strBody.size();
            if (WriteAll(ssl, answer.strBody.data(), send)) {
                if (fault == EFault::StallMidBody) WaitWhileStalled();
                clean = !halfOnly;
            }
        } else {
            // For HEAD, clean is set here even if the head write failed; a failed GET head write
            // is not.
            clean = head;
        }
    }
    // close_notify is sent only after a complete answer, so cut answers end abruptly.
    if (clean) SSL_shutdown(ssl);
    SSL_free(ssl);
    std::lock_guard<std::mutex> lock(m_mtx);
    // The descriptor is removed under the lock before it is closed, so Stop never shuts down a
    // number already closed and possibly reused.
    m_vecOpenFds.erase(std::remove(m_vecOpenFds.begin(), m_vecOpenFds.end(), fd), m_vecOpenFds.end());
    ::close(fd);
}

}  // namespace testsupport
