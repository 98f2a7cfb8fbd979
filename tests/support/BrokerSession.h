#pragma once
// One line to the test-server broker, for a Windows test process: the servers run on the Linux
// side (a Windows program cannot start nginx, and the fault server needs OpenSSL) and are reached
// on loopback. The broker listens where MOVELO_TEST_BROKER says ("PORT" or "HOST:PORT"), which
// scripts/test-windows.sh sets. A server asked for on a session lives until the session ends, so
// a test process that dies leaves nothing running.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class CMessageReader;

class CBrokerSession {
public:
    CBrokerSession();
    ~CBrokerSession();
    CBrokerSession(const CBrokerSession&) = delete;
    CBrokerSession& operator=(const CBrokerSession&) = delete;

    // Sends one request and waits for its answer. The answer's first field is "ok" or "error";
    // a session that cannot reach the broker answers {"error", why}.
    std::vector<std::string> Call(const std::vector<std::string>& request);
    // Call for a request whose answer carries one value: that value, or empty on an error.
    std::string Value(const std::vector<std::string>& request);

private:
    std::mutex m_mtx;  // one request at a time per session
    uintptr_t m_nSocket;
    std::string m_strError;
    std::unique_ptr<CMessageReader> m_pReader;
};

}  // namespace testsupport
