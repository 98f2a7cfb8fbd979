#pragma once
// A time-stamping authority (RFC 3161) over HTTP on 127.0.0.1, in a thread of the test: it
// answers every POSTed query with a token signed by the given TSA certificate and key, stamped
// with a time of the test's choosing (so a signature can be stamped at a time when its
// certificate was still valid). Stops with the object. Linux only.
#include <atomic>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

namespace testsupport {

class CTimeStampServer {
public:
    CTimeStampServer(const std::filesystem::path& tsaCert, const std::filesystem::path& tsaKey,
                     time_t stampTime);
    ~CTimeStampServer();
    CTimeStampServer(const CTimeStampServer&) = delete;
    CTimeStampServer& operator=(const CTimeStampServer&) = delete;

    bool Ok() const { return m_nListener >= 0; }
    std::string Url() const;
    int Requests() const { return m_nRequests.load(); }

private:
    void Serve();
    void Answer(int connection);

    std::filesystem::path m_certFile;
    std::filesystem::path m_keyFile;
    time_t m_stampTime;
    int m_nListener = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nRequests{0};
    std::thread m_thServer;
};

}  // namespace testsupport
