/*
 * Runs nginx as a child of the test on Linux. The constructor makes the document root and the tmp
 * folder. Start tries free loopback ports, and for each one StartOnce writes the configuration,
 * forks, execs nginx in its own process group, then polls until the pid file exists and the port
 * accepts. Stop signals the whole group and reaps the child. m_pid is above zero while a child is
 * owned and -1 otherwise, and Start, StartOnPort and Stop each check it first.
 */
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"

namespace testsupport {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";
// FindFreePort closes its socket before nginx binds, so another process can take the port in
// between; a failed start is retried on a new port.
constexpr int kPortTries = 5;
constexpr auto kStartLimit = std::chrono::seconds(15);
constexpr auto kStopLimit = std::chrono::seconds(10);
constexpr auto kPoll = std::chrono::milliseconds(20);

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// A completed connect means something is listening on that port; the socket is closed again at
// once.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in addr = Loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

// True when the child has ended (and is reaped).
bool Reaped(pid_t pid) {
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs, so this polls without blocking,
    // and reaping a child that has ended leaves no zombie.
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

// Binding to port 0 lets the kernel pick an unused port, which getsockname reads back. Returns 0
// when the socket, bind or lookup fails, and Start skips that try.
int FindFreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof(addr);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

CNginxServer::CNginxServer(const CTestCertificates& certs, const std::filesystem::path& folder, Options options)
    : m_certs(certs), m_dir(folder), m_options(std::move(options)) {
    m_root = m_options.root.empty() ? m_dir / "www" : m_options.root;
    std::filesystem::create_directories(m_root);
    // The temp paths in the configuration point into "tmp", which must exist before nginx starts.
    std::filesystem::create_directories(m_dir / "tmp");
}

CNginxServer::~CNginxServer() { Stop(); }

bool CNginxServer::Running() const { return m_pid > 0; }

std::string CNginxServer::Url(const std::string& path) const {
    return std::string("https://") + kServerHost + ":" + std::to_string(m_nPort) + "/" + path;
}

std::string CNginxServer::HttpUrl(const std::string& path) const {
    return std::string("http://") + kServerHost + ":" + std::to_string(m_options.plainHttpPort) + "/" + path;
}

std::string CNginxServer::AccessLogText() const { return ReadFile(AccessLog()); }
std::string CNginxServer::ErrorLogText() const { return ReadFile(m_dir / "error.log"); }

// The file is rewritten on each start attempt, so it always names the port of the current try.
void CNginxServer::WriteConfig(int port) const {
    const std::string dir = m_dir.string();
    const std::string plainListen =
        m_options.plainHttpPort != 0
            ? "    listen 127.0.0.1:" + std::to_string(m_options.plainHttpPort) + ";\n"
            : "";
    std::ofstream conf(m_dir / "nginx.conf", std::ios::trunc);
    // With "daemon off" nginx stays in the foreground, so the forked pid is the master that
    // waitpid and kill act on.
    conf << "daemon off;\n"
         << "worker_processes " << m_options.workerProcesses << ";\n"
         // Workers must read the test's private folders.
         << (::geteuid() == 0 ? "user root root;\n" : "")
         << "pid " << dir << "/nginx.pid;\n"
         << "error_log " << dir << "/error.log info;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         << "  log_format movelo '$request_method $uri $status \"$http_range\" \"$http_user_agent\" "
            "$body_bytes_sent';\n"
         << "  access_log " << dir << "/access.log movelo;\n"
         << "  client_body_temp_path " << dir << "/tmp/body;\n"
         << "  proxy_temp_path " << dir << "/tmp/proxy;\n"
         << "  fastcgi_temp_path " << dir << "/tmp/fastcgi;\n"
         << "  uwsgi_temp_path " << dir << "/tmp/uwsgi;\n"
         << "  scgi_temp_path " << dir << "/tmp/scgi;\n"
         << "  default_type application/octet-stream;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << port << " ssl;\n"
         << plainListen
         << "    server_name localhost;\n"
         << "    ssl_certificate " << m_certs.CertFile().string() << ";\n"
         << "    ssl_certificate_key " << m_certs.KeyFile().string() << ";\n"
         << "    ssl_protocols TLSv1.2 TLSv1.3;\n"
         << "    root " << m_root.string() << ";\n"
         << "    " << m_options.serverConfig << "\n"
         << "  }\n"
         << "}\n";
}

bool CNginxServer::Start() {
    // A running server is left as it is, whatever port it has.
    if (m_pid > 0) return true;
    for (int i = 0; i < kPortTries; ++i) {
        const int port = FindFreePort();
        if (port != 0 && StartOnce(port)) return true;
    }
    return false;
}

bool CNginxServer::StartOnPort(int port) {
    // While running, this only reports whether the server is already on `port`.
    if (m_pid > 0) return port == m_nPort;
    return StartOnce(port);
}

bool CNginxServer::StartOnce(int port) {
    WriteConfig(port);
    const std::filesystem::path pidFile = m_dir / "nginx.pid";
    // The old pid file is removed so that it cannot count as a sign of readiness for this start.
    std::filesystem::remove(pidFile);
    // Everything the child needs is prepared before fork: after it only exec-safe calls run.
    const std::string prefix = m_dir.string() + "/", conf = (m_dir / "nginx.conf").string(),
                      errorLog = (m_dir / "error.log").string(), output = (m_dir / "stderr.log").string();
    std::vector<char*> argv = {const_cast<char*>(kNginx),         const_cast<char*>("-p"),
                               const_cast<char*>(prefix.c_str()),  const_cast<char*>("-c"),
                               const_cast<char*>(conf.c_str()),    const_cast<char*>("-e"),
                               const_cast<char*>(errorLog.c_str()), nullptr};
    // The parent's pid is taken before fork so that the child can tell whether the parent died
    // before PR_SET_PDEATHSIG took effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    // Both the child and the parent call setpgid, so the group exists whichever side runs first;
    // Stop signals -m_pid and so also reaches nginx's workers.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a crashed test leaves no server behind
        // If the parent has already gone, the child has been reparented and no death signal would
        // come, so it exits.
        if (::getppid() != parent) ::_exit(127);
        // nginx's own stdout and stderr go to stderr.log; if the open fails they stay where the
        // test's are.
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execv(kNginx, argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    m_pid = pid;
    m_nPort = port;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        // A child that ends during start-up has failed; it is already reaped, so only m_pid needs
        // to be cleared.
        if (Reaped(pid)) {  // the port was taken, or the configuration is wrong
            m_pid = -1;
            return false;
        }
        // The test waits for both signs, the pid file and an accepted connection, before it counts
        // the server as started.
        if (std::filesystem::exists(pidFile) && Accepts(port)) return true;
        std::this_thread::sleep_for(kPoll);
    }
    // A server that is not ready within kStartLimit is stopped, and its group is killed if needed.
    Stop();
    return false;
}

// Sends SIGTERM to the group and polls for up to kStopLimit. After that it sends SIGKILL and waits
// without a time limit.
void CNginxServer::Stop() {
    if (m_pid <= 0) return;
    ::kill(-m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    bool ended = false;
    while (!(ended = Reaped(m_pid)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPoll);
    if (!ended) {
        ::kill(-m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // Clearing m_pid makes later calls return early, and lets Start launch a new child.
    m_pid = -1;
}

}  // namespace testsupport
