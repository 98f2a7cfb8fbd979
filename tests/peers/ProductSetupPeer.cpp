// A stand-in for the product's setup program. It takes the installer's command line
//   /progress="<file>" /VERYSILENT /LOG="<file>" /NORESTART /DIR="<folder>" /LANG=<code>
//   agreeImprove=<0|1> [/installnet]
// writes its progress in percent to the progress file in steps up to 100, makes the product
// executable in the /DIR folder, writes the log, and records its uninstall entry ("InstallLocation")
// in the registry store, in the 32-bit view as a 32-bit setup program does.
// Modes (see PeerConfig.h): die-halfway (killed at 50, nothing installed), never-100 (installs
// but stops writing at 90), not-a-number (writes text that is no number, installs), hold (writes
// 10 and then waits until it is ended), exit-code (writes up to 90, installs nothing and ends with
// the code "exit_code" gives, 1 by default).
// With "/sleep" as its only argument it just sleeps for a minute.
// Exit codes: 0 done, 2 command line without /progress or /DIR, or the one exit-code asks for.
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "PeerConfig.h"
#include "demo/SetupCommandLine.h"
#include "platform/FilePath.h"
#include "platform/RegistryStore.h"
#include "platform/Services.h"
#include "platform/SystemInfo.h"
#include "platform/TextConv.h"
#include "platform/Utf8Main.h"

namespace fs = std::filesystem;

namespace {

using Arguments = demo::CSetupCommandLine;

void RecordArguments(const std::string& file, int argc, char** argv) {
    if (file.empty()) return;
    std::ofstream out(platform::Utf8ToPath(file), std::ios::trunc | std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
}

// Replaces the progress file in one step, so a reader never sees half a number.
void WriteProgress(const std::string& path, const std::string& text) {
    const fs::path temp = platform::Utf8ToPath(path + ".peer");
    {
        std::ofstream out(temp, std::ios::trunc | std::ios::binary);
        out << text;
    }
    // Windows cannot replace a file while a reader has it open (the installer copies it every
    // 100 ms), so a refused rename is tried again: a lost step would be a setup that never wrote it.
    std::error_code ec;
    for (int attempt = 0; attempt < 200; ++attempt) {
        fs::rename(temp, platform::Utf8ToPath(path), ec);
        if (!ec) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Log(const std::string& path, const std::string& line) {
    if (path.empty()) return;
    std::ofstream out(platform::Utf8ToPath(path), std::ios::app | std::ios::binary);
    out << line << "\n";
}

bool MachineIs64Bit(const peers::CPeerConfig& config) {
    const std::string machine = config.Get("machine");
    if (machine == "x86") return false;
    if (machine == "amd64") return true;
    return platform::Is64BitArchitecture(platform::SystemInformation()->Native().wProcessorArchitecture);
}

void Install(const Arguments& args, const peers::CPeerConfig& config) {
    const fs::path exe =
        platform::Utf8ToPath(args.strDir) / platform::Utf8ToPath(config.Get("product_exe", "MoveloApp.exe"));
    {
        std::ofstream out(exe, std::ios::trunc);
        out << "#!/bin/sh\necho 'Vantorel Movelo (stand-in product)'\n";
    }
    std::error_code ec;
    fs::permissions(exe,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    const std::wstring root = config.Get("registry_root").empty()
                                  ? platform::DefaultRegistryRoot()
                                  : platform::Utf8ToWideLenient(config.Get("registry_root"));
    platform::CRegistryStore registry(root, MachineIs64Bit(config));
    platform::RegValue location{platform::RegType::String, platform::Utf8ToWideLenient(args.strDir), 0};
    registry.SetValue(platform::RegHive::LocalMachine, demo::kProductUninstallKey, L"InstallLocation", 0,
                      location, true);
    // In UTF-8 as given: a path's wide form is converted through the C locale on Linux, which
    // holds no "ü".
    Log(args.strLog, "installed " + args.strDir + "/" + config.Get("product_exe", "MoveloApp.exe"));
}

}  // namespace

int Utf8Main(int argc, char** argv) {
    // A program that runs a while and can be ended (the runner tests' stand-in for a running one).
    if (argc == 2 && std::string(argv[1]) == "/sleep") {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    const peers::CPeerConfig config(argv[0]);
    RecordArguments(config.Get("args_file"), argc, argv);
    const Arguments args = Arguments::Parse(argc, argv);
    if (args.strProgress.empty() || args.strDir.empty()) return 2;

    const std::string mode = config.Get("mode", "normal");
    const auto step = std::chrono::milliseconds(config.GetNumber("step_ms", 20));
    std::error_code ec;
    fs::create_directories(platform::Utf8ToPath(args.strDir), ec);
    Log(args.strLog, "setup started, language " + args.strLanguage);

    if (mode == "hold") {
        WriteProgress(args.strProgress, "10\r\n");
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // After its last progress text the setup stays a while, as a real one does while it finishes,
    // so the installer's 100 ms polling sees that text before the process ends.
    const auto linger = std::chrono::milliseconds(config.GetNumber("linger_ms", 500));
    for (int percent = 10; percent <= 90; percent += 10) {
        std::this_thread::sleep_for(step);
        char text[32];
        std::snprintf(text, sizeof text, "%d.5\r\n", percent);
        WriteProgress(args.strProgress, mode == "not-a-number" ? "installing files\r\n" : text);
        if (mode == "die-halfway" && percent == 50) {
            std::this_thread::sleep_for(linger);
#ifdef _WIN32
            std::_Exit(137);  // at once, as if ended from outside
#else
            ::kill(::getpid(), SIGKILL);
#endif
        }
    }
    // A setup that fails: it ends with the configured code and installs nothing.
    if (mode == "exit-code") {
        std::this_thread::sleep_for(linger);
        Log(args.strLog, "setup failed");
        return static_cast<int>(config.GetNumber("exit_code", 1));
    }
    Install(args, config);
    if (mode == "normal") WriteProgress(args.strProgress, "100\r\n");
    std::this_thread::sleep_for(linger);
    Log(args.strLog, "setup finished");
    return 0;
}
