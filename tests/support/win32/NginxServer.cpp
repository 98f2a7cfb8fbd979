/*
 * Runs nginx for Windows tests through the broker rather than as a local process. The broker
 * starts it on the Linux side, so folders are passed as Unix paths from ServerPath. One broker
 * session is created on the first start and kept for the matching stop. A broker failure is kept
 * in m_strFailure and put before the error log's text.
 */
#include "support/NginxServer.h"

#include "support/BrokerSession.h"
#include "support/ScratchDir.h"

namespace testsupport {

// Each call opens its own broker session. A failed request gives port 0.
int FindFreePort() {
    const std::string port = CBrokerSession().Value({"free-port"});
    return port.empty() ? 0 : std::stoi(port);
}

CNginxServer::CNginxServer(const CTestCertificates& certs, const std::filesystem::path& folder,
                           Options options)
    : m_certs(certs), m_dir(folder), m_options(std::move(options)) {
    // Without a root in the options, files are served from "www" inside the server's folder.
    m_root = m_options.root.empty() ? m_dir / "www" : m_options.root;
    std::filesystem::create_directories(m_root);
    std::filesystem::create_directories(m_dir / "tmp");
}

CNginxServer::~CNginxServer() {
    Stop();
}

bool CNginxServer::Running() const {
    return m_bRunning;
}

std::string CNginxServer::Url(const std::string& path) const {
    return std::string("https://") + kServerHost + ":" + std::to_string(m_nPort) + "/" + path;
}

std::string CNginxServer::HttpUrl(const std::string& path) const {
    return std::string("http://") + kServerHost + ":" + std::to_string(m_options.plainHttpPort) + "/" + path;
}

std::string CNginxServer::AccessLogText() const {
    return ReadFile(AccessLog());
}
std::string CNginxServer::ErrorLogText() const {
    return m_strFailure + ReadFile(m_dir / "error.log");
}

bool CNginxServer::Start() {
    return m_bRunning || StartOnce(0);
}

bool CNginxServer::StartOnPort(int port) {
    // When already running, this succeeds only if the requested port is the one in use.
    if (m_bRunning) return port == m_nPort;
    return StartOnce(port);
}

// Port 0: the broker picks a free one, as Start does on Linux.
bool CNginxServer::StartOnce(int port) {
    if (!m_pSession) m_pSession = std::make_unique<CBrokerSession>();
    // An empty result means Wine gave no Unix name, and no broker request is made.
    const std::string dir = ServerPath(m_dir), root = ServerPath(m_root);
    if (dir.empty() || root.empty()) {
        m_strFailure = "Wine gives no Unix path for " + m_dir.string() + "\n";
        return false;
    }
    const std::vector<std::string> answer = m_pSession->Call(
        {"nginx-start", dir, root, std::to_string(m_options.plainHttpPort),
         std::to_string(m_options.workerProcesses), m_options.serverConfig, std::to_string(port)});
    if (answer.size() < 2 || answer[0] != "ok") {
        m_strFailure = "broker: " + (answer.size() >= 2 ? answer[1] : std::string("no answer")) + "\n";
        return false;
    }
    // answer[1] is the port in use; with a request for port 0 it is the one the broker picked.
    m_nPort = std::stoi(answer[1]);
    m_bRunning = true;
    return true;
}

void CNginxServer::Stop() {
    if (!m_bRunning) return;
    m_pSession->Call({"nginx-stop"});
    // The server counts as stopped whatever the broker answered.
    m_bRunning = false;
}

}  // namespace testsupport
