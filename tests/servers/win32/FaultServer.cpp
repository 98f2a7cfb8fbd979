/*
 * Windows side of CFaultServer: each method sends one message to the test-server broker over the
 * CBrokerSession that Start creates, and the broker runs the real server on the Linux side for as
 * long as that session lasts. Start must run before any other call, since every other call goes
 * through m_pSession. Enums travel as their integer value and times as decimal seconds, and the
 * broker converts them back. Recorded requests arrive flattened, five strings per request, and are
 * rebuilt here.
 */
#include "servers/FaultServer.h"

#include <algorithm>

#include "support/BrokerSession.h"

namespace testsupport {

CFaultServer::CFaultServer(const CTestCertificates& certs) : m_certs(certs) {}

CFaultServer::~CFaultServer() {
    Stop();
}

bool CFaultServer::Start() {
    m_pSession = std::make_unique<CBrokerSession>();
    // An empty answer is taken as the broker failing to start the server, and Start returns false.
    const std::string port = m_pSession->Value({"fault-start"});
    if (port.empty()) return false;
    m_nPort = std::stoi(port);
    return true;
}

void CFaultServer::Stop() {
    // m_bStopped stops the destructor's Stop from sending fault-stop again after an explicit Stop;
    // before Start there is no session and nothing to stop.
    if (!m_pSession || m_bStopped) return;
    m_bStopped = true;
    m_pSession->Call({"fault-stop"});
}

void CFaultServer::SetContent(std::string bytes) {
    m_pSession->Call({"fault-content", std::move(bytes)});
}

void CFaultServer::SetFile(const std::string& path, std::string bytes) {
    m_pSession->Call({"fault-file", path, std::move(bytes)});
}

void CFaultServer::SetLastModified(std::time_t time) {
    // Cast to long long so to_string gives the same decimal text whatever the width of time_t; the
    // broker reads it back with stoll.
    m_pSession->Call({"fault-modified", std::to_string(static_cast<long long>(time))});
}

void CFaultServer::SetGetDefault(EFault fault) {
    // The fault travels as its integer and the broker casts the number back, so both builds must
    // share the order of EFault.
    m_pSession->Call({"fault-get-default", std::to_string(static_cast<int>(fault))});
}

void CFaultServer::PushGetFault(EFault fault) {
    m_pSession->Call({"fault-push-get", std::to_string(static_cast<int>(fault))});
}

void CFaultServer::SetHeadFault(EFault fault) {
    m_pSession->Call({"fault-head", std::to_string(static_cast<int>(fault))});
}

void CFaultServer::ReleaseStalls() {
    m_pSession->Call({"fault-release"});
}

void CFaultServer::SetETag(const std::string& etag) {
    m_pSession->Call({"fault-etag", etag});
}

void CFaultServer::ReplaceAfter(size_t afterRequests, const std::string& path, std::string bytes,
                                std::time_t time, const std::string& etag) {
    m_pSession->Call({"fault-replace", std::to_string(afterRequests), path, std::move(bytes),
                      std::to_string(static_cast<long long>(time)), etag});
}

int CFaultServer::StartRefusingProxy() {
    const std::string port = m_pSession->Value({"fault-proxy"});
    return port.empty() ? 0 : std::stoi(port);
}

std::string CFaultServer::Url(const std::string& path) const {
    return std::string("https://") + kServerHost + ":" + std::to_string(m_nPort) + "/" + path;
}

std::vector<FaultRequest> CFaultServer::Requests() const {
    const std::vector<std::string> answer = m_pSession->Call({"fault-requests"});
    std::vector<FaultRequest> requests;
    if (answer.empty() || answer[0] != "ok") return requests;
    // The answer is "ok" then five fields per request; i + 4 < size drops a trailing group of
    // fewer than five. With 11 strings, i = 1 and i = 6 give two requests and i = 11 ends the
    // loop.
    for (size_t i = 1; i + 4 < answer.size(); i += 5)
        requests.push_back({answer[i], answer[i + 1], answer[i + 2], answer[i + 3], answer[i + 4]});
    return requests;
}

size_t CFaultServer::CountRequests(const std::string& method) const {
    // The whole list is fetched from the broker on each call and counted here.
    const std::vector<FaultRequest> requests = Requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                             [&](const FaultRequest& r) { return r.strMethod == method; }));
}

bool CFaultServer::WaitForRequests(const std::string& method, size_t count, int seconds) const {
    // The wait runs in the broker; only the answer "1" gives true, and any other answer, empty
    // included, gives false.
    return m_pSession->Value({"fault-wait", method, std::to_string(count), std::to_string(seconds)}) == "1";
}

}  // namespace testsupport
