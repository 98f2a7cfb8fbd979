// Side-by-side download comparison on loopback: nginx (HTTPS, TLS 1.3) serves a file; curl (one
// connection), aria2c (N connections) and the installer's own path (download_one: PlanRanges,
// ranges, CPartMerger with N connections) fetch it one after another. Every result is checked by
// SHA-256. Then the merge alone (merge_parts) against cat on the same parts.
//
//   download_bench [--quick] [--baseline OTHER_DOWNLOAD_ONE]
//
// (a) 512 MiB unlimited, 5 turns, median; (b) 128 MiB with limit_rate 20m per connection; (c) 1 GiB,
// peak memory.
// --quick runs (a) with 128 MiB and skips (c). Prints seconds, MB/s and peak resident memory of
// each child (wait4's ru_maxrss). Needs nginx, curl and aria2c (scripts/install-deps.sh).
// --baseline adds rows for another build's download_one (say, one before a change) in the same turns.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/NginxServer.h"
#include "support/ScratchDir.h"
#include "support/TestCertificates.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

struct RunResult {
    double seconds = 0;
    double peakMiB = 0;
    double cpuSeconds = 0;  // user + system time of the child
    bool ok = false;
};

fs::path ProgramFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Runs a program to its end; its standard output goes to `stdoutFile` when given, else to a log.
RunResult Run(const std::vector<std::string>& args, const fs::path& log, const fs::path& stdoutFile = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string logPath = log.string(), outPath = stdoutFile.string();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int outFd =
            outPath.empty() ? logFd : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(outFd, 1);
        ::dup2(logFd, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    RunResult result;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.peakMiB = usage.ru_maxrss / 1024.0;
        result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return result;
}

std::string Sha256(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "missing";
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    std::vector<char> buffer(4 * kMiB);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, digest, &len);
    EVP_MD_CTX_free(ctx);
    std::string hex;
    char byte[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(byte, sizeof(byte), "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

void MakeFile(const fs::path& path, uint64_t size, uint64_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<uint64_t> block(kMiB / 8);
    uint64_t x = seed | 1;
    for (uint64_t done = 0; done < size; done += kMiB) {
        for (uint64_t& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(std::min(kMiB, size - done)));
    }
}

// One line: wall time and throughput, CPU time, peak memory, best wall time (when several runs).
void Report(const std::string& what, uint64_t size, const RunResult& r, double best = 0) {
    std::printf("  %-26s %7.2f s %8.1f MB/s %6.2f s cpu %6.1f MiB peak", what.c_str(), r.seconds,
                r.seconds > 0 ? size / r.seconds / 1e6 : 0.0, r.cpuSeconds, r.peakMiB);
    if (best > 0) std::printf("  best %6.1f MB/s", size / best / 1e6);
    std::printf("  %s\n", r.ok ? "sha256 ok" : "FAILED or SHA256 MISMATCH");
    std::fflush(stdout);
}

RunResult Checked(RunResult r, const fs::path& out, const std::string& want) {
    r.ok = r.ok && Sha256(out) == want;
    return r;
}

struct Bench {
    testsupport::ScratchDir dir;
    fs::path bin = ProgramFolder();
    fs::path log = dir / "children.log";
    std::string ca;
    // Another build's download_one (--baseline): its rows beside ours, so that a change to the
    // download path is measured under the same load.
    std::string baseline;

    // One file by every tool, `rounds` times with the tools taking turns (so a change of load on
    // the machine hits them alike); each output is checked and removed. Prints each tool's median
    // run (wall time, CPU), its best wall time and its largest peak memory.
    void Compare(testsupport::CNginxServer& nginx, const std::string& urlPath, const fs::path& source,
                 const std::vector<int>& connections, int rounds) {
        const uint64_t size = fs::file_size(source);
        const std::string want = Sha256(source), url = nginx.Url(urlPath);
        const fs::path out = dir / "out.bin";
        std::vector<std::pair<std::string, std::vector<std::string>>> tools = {
            {"curl (1 connection)", {"curl", "-s", "-S", "--cacert", ca, "-o", out.string(), url}}};
        for (int n : connections) {
            tools.push_back(
                {"aria2c (" + std::to_string(n) + " connections)",
                 {"aria2c", "-q", "-x", std::to_string(n), "-s", std::to_string(n), "-k", "1M",
                  "--ca-certificate=" + ca, "--file-allocation=none", "--allow-overwrite=true",
                  "--auto-file-renaming=false", "-d", dir.Path().string(), "-o", "out.bin", url}});
            if (!baseline.empty())
                tools.push_back({"baseline (" + std::to_string(n) + " ranges)",
                                 {baseline, url, out.string(), ca, std::to_string(n)}});
            tools.push_back({"installer (" + std::to_string(n) + " ranges)",
                             {(bin / "download_one").string(), url, out.string(), ca, std::to_string(n)}});
        }
        std::vector<std::vector<RunResult>> results(tools.size());
        std::vector<bool> allOk(tools.size(), true);
        for (int round = 0; round < rounds; ++round) {
            for (size_t t = 0; t < tools.size(); ++t) {
                RunResult r = Run(tools[t].second, log);
                r.ok = r.ok && Sha256(out) == want;
                allOk[t] = allOk[t] && r.ok;
                results[t].push_back(r);
                fs::remove(out);
            }
        }
        for (size_t t = 0; t < tools.size(); ++t) {
            auto runs = results[t];
            std::sort(runs.begin(), runs.end(),
                      [](const RunResult& a, const RunResult& b) { return a.seconds < b.seconds; });
            RunResult median = runs[runs.size() / 2];
            double peak = 0;
            for (const RunResult& r : runs) peak = std::max(peak, r.peakMiB);
            median.peakMiB = peak;
            median.ok = allOk[t];
            Report(tools[t].first, size, median, runs.front().seconds);
        }
    }

    // Joins N parts of `source` with the merger (kernel copy, then buffer) and with cat.
    void CompareMerge(const fs::path& source, int parts) {
        const uint64_t size = fs::file_size(source);
        const std::string want = Sha256(source);
        const fs::path out = dir / "joined.bin";
        auto split = [&] {
            std::vector<std::string> names;
            std::ifstream in(source, std::ios::binary);
            std::vector<char> buffer(size / parts + 1);
            for (int i = 0; i < parts; ++i) {
                names.push_back((dir / ("joined.bin_" + std::to_string(i))).string());
                in.read(buffer.data(),
                        static_cast<std::streamsize>(i + 1 < parts ? size / parts : buffer.size()));
                std::ofstream(names.back(), std::ios::binary).write(buffer.data(), in.gcount());
            }
            return names;
        };
        for (const char* mode : {"kernel", "buffer"}) {
            std::vector<std::string> args = {(bin / "merge_parts").string()};
            if (std::strcmp(mode, "buffer") == 0) args.push_back("--buffer");
            args.push_back(out.string());
            for (const std::string& p : split()) args.push_back(p);
            const RunResult r = Checked(Run(args, log), out, want);
            Report(std::string("CPartMerger (") + mode + " copy)", size, r);
            fs::remove(out);
        }
        std::vector<std::string> args = {"cat"};
        const auto names = split();
        for (const std::string& p : names) args.push_back(p);
        const RunResult r = Checked(Run(args, log, out), out, want);
        Report("cat", size, r);
        fs::remove(out);
        for (const std::string& p : names) fs::remove(p);
    }
};

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    Bench bench;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        if (std::strcmp(argv[i], "--baseline") == 0 && i + 1 < argc) bench.baseline = argv[++i];
    }
    testsupport::CTestCertificates certs(bench.dir / "certs");
    if (!certs.Ok()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    bench.ca = certs.CaFile().string();
    testsupport::CNginxServer::Options options;
    options.workerProcesses = 2;
    options.serverConfig = "location /capped/ { limit_rate 20m; }";
    testsupport::CNginxServer nginx(certs, bench.dir / "nginx", options);
    if (!nginx.Start()) {
        std::fprintf(stderr, "nginx did not start:\n%s\n", nginx.ErrorLogText().c_str());
        return 1;
    }
    const fs::path www = nginx.Root();
    fs::create_directories(www / "capped");
    std::printf("download comparison on 127.0.0.1 (nginx, TLS), %ld processors online\n",
                sysconf(_SC_NPROCESSORS_ONLN));

    const uint64_t sizeA = (quick ? 128 : 512) * kMiB;
    MakeFile(www / "a.bin", sizeA, 1);
    std::printf("(a) %llu MiB, unlimited, median of %d turns\n",
                static_cast<unsigned long long>(sizeA / kMiB), quick ? 1 : 5);
    bench.Compare(nginx, "a.bin", www / "a.bin", {2, 4}, quick ? 1 : 5);

    MakeFile(www / "capped/b.bin", 128 * kMiB, 2);
    std::printf("(b) 128 MiB, limit_rate 20m per connection (ranges x 20 MiB/s expected)\n");
    bench.Compare(nginx, "capped/b.bin", www / "capped/b.bin", {2, 4}, 1);
    fs::remove(www / "capped/b.bin");

    std::printf("merge alone: %llu MiB in 2 and 4 parts, from the page cache\n",
                static_cast<unsigned long long>(sizeA / kMiB));
    bench.CompareMerge(www / "a.bin", 2);
    bench.CompareMerge(www / "a.bin", 4);
    fs::remove(www / "a.bin");

    if (!quick) {
        MakeFile(www / "c.bin", 1024 * kMiB - 1, 3);
        std::printf("(c) 1 GiB - 1 byte, unlimited: peak memory\n");
        const fs::path out = bench.dir / "out.bin";
        const std::string want = Sha256(www / "c.bin");
        const RunResult r = Checked(
            Run({(bench.bin / "download_one").string(), nginx.Url("c.bin"), out.string(), bench.ca, "2"},
                bench.log),
            out, want);
        Report("installer (2 ranges)", 1024 * kMiB - 1, r);
    }
    nginx.Stop();
    return 0;
}
