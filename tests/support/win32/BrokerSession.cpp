/*
 * Connects to the test-server broker over TCP at the address in MOVELO_TEST_BROKER and exchanges
 * one encoded message per request. The constructor either opens the socket and builds a message
 * reader on it, or records why it could not. From then on every Call returns that reason as
 * {"error", reason}. Call sends a request and waits for exactly one answer under a mutex, and
 * Value reduces an "ok" answer to its second field.
 */
#include "support/BrokerSession.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>

#include "support/BrokerWire.h"

namespace testsupport {
namespace {

bool StartWinsock() {
    // The static local runs WSAStartup once per process, and every later call returns that first
    // result.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace

CBrokerSession::CBrokerSession() : m_nSocket(INVALID_SOCKET) {
    const char* where = std::getenv("MOVELO_TEST_BROKER");
    std::string address = where != nullptr ? where : "";
    if (address.empty()) {
        m_strError = "MOVELO_TEST_BROKER is not set: scripts/test-windows.sh starts the test-server broker";
        return;
    }
    std::string host = "127.0.0.1", port = address;
    if (const size_t colon = address.rfind(':'); colon != std::string::npos) {
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (!StartWinsock() || ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 ||
        found == nullptr) {
        m_strError = "cannot resolve the broker's address " + address;
        return;
    }
    SOCKET s = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    // Only the first resolved address is tried.
    if (s != INVALID_SOCKET && ::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
        ::closesocket(s);
        s = INVALID_SOCKET;
    }
    ::freeaddrinfo(found);
    if (s == INVALID_SOCKET) {
        m_strError = "the test-server broker does not answer at " + address;
        return;
    }
    m_nSocket = s;
    // The reader takes its bytes from recv on this same socket; the lambda holds the socket's
    // value, not the session.
    m_pReader = std::make_unique<CMessageReader>(
        [s](char* data, size_t size) -> long { return ::recv(s, data, static_cast<int>(size), 0); });
}

CBrokerSession::~CBrokerSession() {
    if (m_nSocket != INVALID_SOCKET) ::closesocket(static_cast<SOCKET>(m_nSocket));
}

std::vector<std::string> CBrokerSession::Call(const std::vector<std::string>& request) {
    // The lock keeps each request paired with its own answer when several threads share one
    // session.
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_nSocket == INVALID_SOCKET) return {"error", m_strError};
    const std::string bytes = EncodeMessage(request);
    const SOCKET s = static_cast<SOCKET>(m_nSocket);
    // send may write only part of the buffer, so it repeats from the first unsent byte until all
    // is written.
    for (size_t sent = 0; sent < bytes.size();) {
        const int n = ::send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return {"error", "the line to the test-server broker broke"};
        sent += static_cast<size_t>(n);
    }
    std::vector<std::string> answer;
    // An empty message counts as no answer.
    if (!m_pReader->Next(answer) || answer.empty()) return {"error", "the test-server broker gave no answer"};
    return answer;
}

std::string CBrokerSession::Value(const std::vector<std::string>& request) {
    const std::vector<std::string> answer = Call(request);
    // A failed call and an empty value both give "", so callers cannot tell them apart.
    return answer.size() >= 2 && answer[0] == "ok" ? answer[1] : "";
}

}  // namespace testsupport
