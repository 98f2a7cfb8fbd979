/*
 * Answers time-stamp queries over plain HTTP on a loopback port and signs each token with the time
 * given at construction. The constructor binds and listens on a port the kernel picks, then starts
 * a thread that runs Serve. Serve accepts one connection at a time and passes it to Answer. Answer
 * reads one request, signs the response with the certificate and key files, and closes the
 * connection. The destructor's stop flag is the state shared with that thread.
 */
#include "support/TimeStampServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ts.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace testsupport {
namespace {

// Limits the buffered request, headers and body together, to 64 KiB.
constexpr size_t kMaxQuery = 64 * 1024;

// OpenSSL calls this for the token's time. It returns the stored stamp time rather than the clock,
// so every token carries the test's chosen time.
int FixedTime(TS_RESP_CTX* /*ctx*/, void* data, long* seconds, long* microseconds) {
    *seconds = static_cast<long>(*static_cast<const time_t*>(data));
    *microseconds = 0;
    return 1;
}

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL keeps a client that closed early from raising SIGPIPE. The loop resends
        // whatever a partial send left over.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The request's body, once its headers and Content-Length bytes have arrived; false otherwise.
bool ReadRequest(int fd, std::string& body) {
    // Data builds up across reads until the headers and the whole body are present.
    std::string data;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Gives up if no data arrives for 5 seconds.
        if (::poll(&p, 1, 5000) <= 0) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
        if (data.size() > kMaxQuery) return false;
        const size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        // The header name is matched exactly, case included, and must appear before the blank
        // line. The value is read 15 characters on, which is the length of "Content-Length:", and
        // strtoul skips the space.
        const size_t at = data.find("Content-Length:");
        if (at == std::string::npos || at > end) return false;
        const size_t length = std::strtoul(data.c_str() + at + 15, nullptr, 10);
        // For example, with headers ending at offset 100, 110 bytes read and a length of 20, only
        // 6 body bytes have arrived, so reading continues.
        if (data.size() - end - 4 < length) continue;
        body = data.substr(end + 4, length);
        return true;
    }
}

}  // namespace

CTimeStampServer::CTimeStampServer(const std::filesystem::path& tsaCert, const std::filesystem::path& tsaKey,
                                   time_t stampTime)
    : m_certFile(tsaCert), m_keyFile(tsaKey), m_stampTime(stampTime) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Leaving the port at zero lets the kernel choose a free one, which getsockname then reports.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    // These are set only after every step succeeded. On failure no thread is started.
    m_nListener = fd;
    m_nPort = ntohs(address.sin_port);
    m_thServer = std::thread([this] { Serve(); });
}

CTimeStampServer::~CTimeStampServer() {
    // The listener is closed only after the thread has joined, so Serve never polls a closed
    // descriptor.
    m_bStop = true;
    if (m_thServer.joinable()) m_thServer.join();
    if (m_nListener >= 0) ::close(m_nListener);
}

std::string CTimeStampServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(m_nPort) + "/tsa";
}

void CTimeStampServer::Serve() {
    while (!m_bStop) {
        pollfd p{m_nListener, POLLIN, 0};
        // The 100 ms poll timeout means the stop flag is seen within about that long.
        if (::poll(&p, 1, 100) <= 0) continue;
        const int connection = ::accept4(m_nListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Answer(connection);
        ::close(connection);
    }
}

void CTimeStampServer::Answer(int connection) {
    std::string query;
    if (!ReadRequest(connection, query)) return;
    // Counts each fully read request, even if signing it fails later.
    ++m_nRequests;
    // The certificate and key are read again for every request, so the test can change the files
    // between queries.
    FILE* certFile = std::fopen(m_certFile.c_str(), "rb");
    FILE* keyFile = std::fopen(m_keyFile.c_str(), "rb");
    X509* cert = certFile != nullptr ? PEM_read_X509(certFile, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY* key = keyFile != nullptr ? PEM_read_PrivateKey(keyFile, nullptr, nullptr, nullptr) : nullptr;
    if (certFile != nullptr) std::fclose(certFile);
    if (keyFile != nullptr) std::fclose(keyFile);
    std::string reply;
    TS_RESP_CTX* ctx = TS_RESP_CTX_new();
    ASN1_OBJECT* policy = OBJ_txt2obj("1.3.6.1.4.1.99999.1", 1);
    BIO* in = BIO_new_mem_buf(query.data(), static_cast<int>(query.size()));
    if (ctx != nullptr && cert != nullptr && key != nullptr && policy != nullptr && in != nullptr &&
        TS_RESP_CTX_set_signer_cert(ctx, cert) == 1 && TS_RESP_CTX_set_signer_key(ctx, key) == 1 &&
        TS_RESP_CTX_set_def_policy(ctx, policy) == 1 && TS_RESP_CTX_add_md(ctx, EVP_sha256()) == 1 &&
        TS_RESP_CTX_set_signer_digest(ctx, EVP_sha256()) == 1) {
        // The callback is installed only after every signer setting succeeded.
        TS_RESP_CTX_set_time_cb(ctx, FixedTime, &m_stampTime);
        if (TS_RESP* response = TS_RESP_create_response(ctx, in)) {
            unsigned char* der = nullptr;
            const int size = i2d_TS_RESP(response, &der);
            if (size > 0) reply.assign(reinterpret_cast<const char*>(der), static_cast<size_t>(size));
            OPENSSL_free(der);
            TS_RESP_free(response);
        }
    }
    BIO_free(in);
    ASN1_OBJECT_free(policy);
    TS_RESP_CTX_free(ctx);
    X509_free(cert);
    EVP_PKEY_free(key);
    // Any failure leaves the reply empty, which becomes a 500 with no body.
    const std::string head = reply.empty()
                                 ? "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n"
                                 : "HTTP/1.1 200 OK\r\nContent-Type: application/timestamp-reply\r\n"
                                   "Content-Length: " +
                                       std::to_string(reply.size()) + "\r\n";
    SendAll(connection, head + "Connection: close\r\n\r\n" + reply);
}

}  // namespace testsupport
