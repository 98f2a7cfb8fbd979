// movelo-test-broker FOLDER PORT_FILE: the test servers for the Windows tests. A Windows test under
// Wine cannot start nginx and has no OpenSSL, so scripts/test-windows.sh starts this program on
// the Linux side; the Windows builds of CNginxServer and CFaultServer ask it over loopback to
// run the real ones (support/BrokerWire.h gives the messages). It makes the test certificates in
// FOLDER, listens on a free port of 127.0.0.1, writes that port to PORT_FILE and serves until it
// is ended. Each connection is one session: the server it started runs until the session ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "servers/FaultServer.h"
#include "support/BrokerWire.h"
#include "support/NginxServer.h"
#include "support/ScratchDir.h"
#include "support/TestCertificates.h"

using testsupport::CFaultServer;
using testsupport::CNginxServer;
using testsupport::CTestCertificates;
using testsupport::EFault;

namespace {

using Message = std::vector<std::string>;

bool SendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

class CSession {
public:
    explicit CSession(const CTestCertificates& certs) : m_certs(certs) {}

    Message Handle(const Message& request) {
        const std::string& verb = request[0];
        if (verb == "ca") return {"ok", testsupport::ReadFile(m_certs.CaFile())};
        if (verb == "free-port") return {"ok", std::to_string(testsupport::FindFreePort())};
        if (verb == "nginx-start" && request.size() == 7) return StartNginx(request);
        if (verb == "nginx-stop" && m_nginx) {
            m_nginx->Stop();
            return {"ok"};
        }
        if (verb == "fault-start" && !m_fault) {
            m_fault = std::make_unique<CFaultServer>(m_certs);
            if (!m_fault->Start()) return {"error", "the fault server would not start"};
            return {"ok", std::to_string(m_fault->Port())};
        }
        if (verb.rfind("fault-", 0) == 0 && m_fault) return Fault(request);
        return {"error", "not understood: " + verb};
    }

private:
    Message StartNginx(const Message& request) {
        if (!m_nginx) {
            CNginxServer::Options options;
            options.root = request[2];
            options.plainHttpPort = std::stoi(request[3]);
            options.workerProcesses = std::stoi(request[4]);
            options.serverConfig = request[5];
            m_nginx = std::make_unique<CNginxServer>(m_certs, request[1], options);
        }
        const int port = std::stoi(request[6]);
        if (!(port == 0 ? m_nginx->Start() : m_nginx->StartOnPort(port)))
            return {"error", "nginx would not start: " + m_nginx->ErrorLogText()};
        return {"ok", std::to_string(m_nginx->Port())};
    }

    Message Fault(const Message& request) {
        const std::string& verb = request[0];
        auto fault = [&](size_t at) { return static_cast<EFault>(std::stoi(request.at(at))); };
        if (verb == "fault-stop") {
            m_fault->Stop();
        } else if (verb == "fault-content" && request.size() == 2) {
            m_fault->SetContent(request[1]);
        } else if (verb == "fault-file" && request.size() == 3) {
            m_fault->SetFile(request[1], request[2]);
        } else if (verb == "fault-modified" && request.size() == 2) {
            m_fault->SetLastModified(static_cast<std::time_t>(std::stoll(request[1])));
        } else if (verb == "fault-get-default" && request.size() == 2) {
            m_fault->SetGetDefault(fault(1));
        } else if (verb == "fault-push-get" && request.size() == 2) {
            m_fault->PushGetFault(fault(1));
        } else if (verb == "fault-head" && request.size() == 2) {
            m_fault->SetHeadFault(fault(1));
        } else if (verb == "fault-release") {
            m_fault->ReleaseStalls();
        } else if (verb == "fault-requests") {
            Message answer = {"ok"};
            for (const auto& r : m_fault->Requests())
                answer.insert(answer.end(),
                              {r.strMethod, r.strPath, r.strRange, r.strUserAgent, r.strIfRange});
            return answer;
        } else if (verb == "fault-etag" && request.size() == 2) {
            m_fault->SetETag(request[1]);
        } else if (verb == "fault-replace" && request.size() == 6) {
            m_fault->ReplaceAfter(std::stoul(request[1]), request[2], request[3],
                                  static_cast<std::time_t>(std::stoll(request[4])), request[5]);
        } else if (verb == "fault-proxy") {
            return {"ok", std::to_string(m_fault->StartRefusingProxy())};
        } else if (verb == "fault-wait" && request.size() == 4) {
            const bool seen =
                m_fault->WaitForRequests(request[1], std::stoul(request[2]), std::stoi(request[3]));
            return {"ok", seen ? "1" : "0"};
        } else {
            return {"error", "not understood: " + verb};
        }
        return {"ok"};
    }

    const CTestCertificates& m_certs;
    // Each stops in its destructor when the session ends.
    std::unique_ptr<CNginxServer> m_nginx;
    std::unique_ptr<CFaultServer> m_fault;
};

// One session on its own thread; the servers it started end with it. Its thread forks nginx, so
// nginx's parent-death signal also follows this thread.
void Serve(int fd, const CTestCertificates& certs) {
    CSession session(certs);
    testsupport::CMessageReader reader(
        [fd](char* data, size_t size) -> long { return ::recv(fd, data, size, 0); });
    Message request;
    while (reader.Next(request)) {
        Message answer;
        if (request.empty()) {
            answer = {"error", "empty request"};
        } else {
            try {
                answer = session.Handle(request);
            } catch (const std::exception& e) {  // a number that is none, from a client of ours
                answer = {"error", std::string("bad request: ") + e.what()};
            }
        }
        if (!SendAll(fd, testsupport::EncodeMessage(answer))) break;
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER PORT_FILE\n", argv[0]);
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    const std::filesystem::path folder = argv[1], portFile = argv[2];
    CTestCertificates certs(folder / "certs");
    if (!certs.Ok()) {
        std::fprintf(stderr, "movelo-test-broker: openssl could not make the test certificates in %s\n",
                     argv[1]);
        return 1;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("movelo-test-broker: cannot listen on loopback");
        return 1;
    }
    {
        // Written whole under another name first: the script reads it as soon as it appears.
        const std::filesystem::path partial = portFile.string() + ".new";
        std::ofstream(partial) << ntohs(addr.sin_port) << "\n";
        std::filesystem::rename(partial, portFile);
    }
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            std::perror("movelo-test-broker: accept");
            return 1;
        }
        std::thread(Serve, fd, std::cref(certs)).detach();
    }
}
