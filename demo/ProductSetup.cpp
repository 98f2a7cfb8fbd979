// The demo product's setup program (served as "MoveloSetup.exe"). It takes the installer's
// command line
//   /progress="<file>" /VERYSILENT /LOG="<file>" /NORESTART /DIR="<folder>" /LANG=<code>
//   agreeImprove=<0|1> [/installnet]
// writes its progress in percent to the progress file in steps up to 100, installs the product
// executable it carries ("MoveloApp.exe") into the /DIR folder, writes its log, and records the
// product's uninstall entry (with "InstallLocation") in the registry store, in the 32-bit view as
// a 32-bit setup program does, so that the next installer run finds the installation.
//
// What it installs and its settings travel inside it (SetupPayload.h), covered by its signature:
//   registry_root  folder of the registry store (default: the platform's registry: on Windows
//                  the real one, on Linux the installer's default folder)
//   step_ms        pause between progress steps (default 150)
//
// Exit codes: 0 installed, 1 the product could not be installed, 2 no /progress or /DIR,
// 3 the program carries no product.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "demo/SetupCommandLine.h"
#include "demo/SetupPayload.h"
#include "platform/AtomicFile.h"
#include "platform/FilePath.h"
#include "platform/RegistryStore.h"
#include "platform/Services.h"
#include "platform/SystemInfo.h"
#include "platform/TextConv.h"
#include "platform/Utf8Main.h"

namespace fs = std::filesystem;

namespace {

constexpr char kProductExe[] = "MoveloApp.exe";
constexpr int kSteps = 20;
constexpr long kMaxStepMs = 60000;  // a longer step from the payload is a mistake: the default is used
// After 100 the setup stays a moment, as a real one does while it finishes, so the installer's
// 100 ms polling sees the last figure before the process ends.
constexpr auto kLinger = std::chrono::milliseconds(400);

using Arguments = demo::CSetupCommandLine;

class CSetupLog {
public:
    explicit CSetupLog(const std::string& path) : m_strPath(path) {}
    void Write(const std::string& line) const {
        if (m_strPath.empty()) return;
        std::ofstream out(platform::Utf8ToPath(m_strPath), std::ios::app);
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        out << stamp << "  " << line << "\n";
    }

private:
    std::string m_strPath;
};

// Replaces the progress file in one step, so a reader never sees half a number.
void WriteProgress(const std::string& path, int percent) {
    const fs::path file = platform::Utf8ToPath(path);
    if (!platform::WriteFileAtomically(file, std::to_string(percent) + "\r\n")) return;
    std::error_code ec;  // readable by all, as a setup's progress file is
    fs::permissions(
        file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
        ec);
}

long RegisterProduct(const Arguments& args) {
    auto registry = platform::Registry();
    auto text = [](const std::string& value) {
        return platform::RegValue{platform::RegType::String, platform::Utf8ToWideLenient(value), 0};
    };
    const struct {
        const wchar_t* name;
        std::string value;
    } values[] = {
        {L"DisplayName", "Vantorel Movelo"}, {L"DisplayVersion", MOVELO_PRODUCT_VERSION},
        {L"Publisher", "Vantorel"},          {L"Inno Setup: Language", args.strLanguage},
        {L"InstallLocation", args.strDir},
    };
    for (const auto& value : values) {
        const long status = registry->SetValue(platform::RegHive::LocalMachine, demo::kProductUninstallKey,
                                               value.name, 0, text(value.value), true);
        if (status != platform::kErrorSuccess) return status;
    }
    return platform::kErrorSuccess;
}

}  // namespace

int Utf8Main(int argc, char** argv) {
    const Arguments args = Arguments::Parse(argc, argv);
    if (args.strProgress.empty() || args.strDir.empty()) {
        std::fprintf(stderr, "usage: %s /progress=FILE /DIR=FOLDER [/LOG=FILE] [/LANG=code] ...\n", argv[0]);
        return 2;
    }
    const CSetupLog log(args.strLog);
    std::error_code ec;
    const fs::path dir = platform::Utf8ToPath(args.strDir);
    fs::create_directories(dir, ec);
    log.Write("Vantorel Movelo " MOVELO_PRODUCT_VERSION " setup started: folder " + args.strDir +
              ", language " + args.strLanguage + ", experience programme " +
              (args.strImprove == "1" ? "joined" : "declined") +
              (args.bInstallNet ? ", framework handled by the installer" : ""));

    demo::CSetupPayload payload;
    if (!payload.LoadSelf() || !payload.HasFile(kProductExe)) {
        log.Write("this setup program carries no product");
        return 3;
    }
    const std::string registryRoot = payload.Setting("registry_root");
    if (!registryRoot.empty()) {
        const bool machine64 =
            platform::Is64BitArchitecture(platform::SystemInformation()->Native().wProcessorArchitecture);
        platform::SetRegistry(
            std::make_shared<platform::CRegistryStore>(platform::Utf8ToWideLenient(registryRoot), machine64));
    }
    const auto step = std::chrono::milliseconds(payload.SettingNumber("step_ms", 150, 0, kMaxStepMs));

    // The first half prepares, the product lands at the middle, the uninstall entry at the end.
    for (int i = 1; i <= kSteps; ++i) {
        std::this_thread::sleep_for(step);
        if (i == kSteps / 2) {
            const fs::path exe = dir / kProductExe;
            if (!demo::WriteProgramFile(exe, payload.File(kProductExe))) {
                log.Write("cannot write " + platform::WideToUtf8(platform::FromPath(exe)));
                return 1;
            }
            log.Write("installed " + platform::WideToUtf8(platform::FromPath(exe)));
        }
        if (i == kSteps) {
            const long status = RegisterProduct(args);
            if (status != platform::kErrorSuccess) {
                log.Write("cannot record the uninstall entry (status " + std::to_string(status) + ")");
                return 1;
            }
            log.Write("recorded the uninstall entry");
        }
        WriteProgress(args.strProgress, i * 100 / kSteps);
    }
    std::this_thread::sleep_for(kLinger);
    log.Write("setup finished");
    return 0;
}
