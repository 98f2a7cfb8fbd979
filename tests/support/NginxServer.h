#pragma once
// nginx from Debian as an HTTPS test server: a child process of the test with its own prefix,
// configuration, pid file, logs and temporary folders in a folder of the caller's, listening on
// 127.0.0.1 on a free port, in the foreground ("daemon off"), so the test owns the process.
// The destructor stops it (also when the test fails); it also ends if the test process dies.
// On Windows the same nginx runs on the Linux side, started by the test-server broker for as long
// as this object lives (support/BrokerSession.h); the folder is the test's, seen through Wine.
//
// nginx serves the files of the document root with byte ranges, Content-Length and Last-Modified
// (the files' modification times). The access log records method, path, status, Range header,
// User-Agent and body bytes of every request, one line each.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/ServerPath.h"
#include "support/TestCertificates.h"

namespace testsupport {

class CBrokerSession;

class CNginxServer {
public:
    struct Options {
        std::filesystem::path root;  // document root; default "<folder>/www"
        std::string serverConfig;    // extra directives inside the server block
        int plainHttpPort = 0;       // when set, the server block also listens there without TLS
        int workerProcesses = 1;
    };

    // Nothing runs until Start. `folder` holds the prefix, configuration and logs.
    CNginxServer(const CTestCertificates& certs, const std::filesystem::path& folder, Options options);
    CNginxServer(const CTestCertificates& certs, const std::filesystem::path& folder)
        : CNginxServer(certs, folder, Options()) {}
    ~CNginxServer();
    CNginxServer(const CNginxServer&) = delete;
    CNginxServer& operator=(const CNginxServer&) = delete;

    // Starts nginx and waits until it accepts connections (tries a few free ports when another
    // process takes one first). False when it would not start; ErrorLogText() tells why.
    bool Start();
    // Starts again on a given port (a server that comes back where clients knew it). False when
    // the port is taken or nginx would not start.
    bool StartOnPort(int port);
    // Ends nginx and waits for it: SIGTERM, then SIGKILL after 10 s. Safe to call twice.
    void Stop();
    bool Running() const;

    int Port() const { return m_nPort; }
    // "https://<kServerHost>:<port>/<path>"; `path` is given without its leading "/".
    std::string Url(const std::string& path) const;
    // "http://<kServerHost>:<plainHttpPort>/<path>".
    std::string HttpUrl(const std::string& path) const;
    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path AccessLog() const { return m_dir / "access.log"; }
    std::string AccessLogText() const;
    std::string ErrorLogText() const;

private:
    bool StartOnce(int port);

    const CTestCertificates& m_certs;
    std::filesystem::path m_dir;
    std::filesystem::path m_root;
    Options m_options;
    int m_nPort = 0;
#ifdef _WIN32
    std::unique_ptr<CBrokerSession> m_pSession;
    bool m_bRunning = false;
    std::string m_strFailure;  // why the broker could not start it
#else
    void WriteConfig(int port) const;

    pid_t m_pid = -1;
#endif
};

// A port on 127.0.0.1 that nothing listens on at the moment of the call (on Windows, as the
// broker finds it).
int FindFreePort();

}  // namespace testsupport
