// The demo .NET Framework installer (served as "NDP452-KB2901954-Web.exe"). It takes
// "/q /verysilent /norestart /pipe <section>", opens that chainer section, reads the event name
// from it and speaks the chainer protocol: download progress, then install progress, each step
// written under the "_mutex" mutex and announced through the event; then it records the
// framework as installed in the registry store ("Release" 379893 under
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Full, in both views, as the
// real installer does), writes the results and sets both finished flags. A later installer run
// then finds the framework and skips this installer.
//
// Its settings travel inside it (SetupPayload.h), covered by its signature:
//   registry_root  folder of the registry store (default: the platform's registry: on Windows
//                  the real one, on Linux the installer's default folder)
//   object_scope   named-object scope of the chainer section (default: the default scope)
//   step_ms        pause between progress steps (default 100)
//
// Exit codes: 0 installed, 1 the framework could not be recorded, 2 no /pipe, 3 no section,
// 4 no event or mutex.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo/ChainerSession.h"
#include "demo/SetupPayload.h"
#include "platform/NamedObjectScope.h"
#include "platform/RegistryStore.h"
#include "platform/Services.h"
#include "platform/SystemInfo.h"
#include "platform/TextConv.h"
#include "platform/Utf8Main.h"
#include "runners/ChainerLayout.h"
#include "runners/NetFrameworkCheck.h"

namespace {

constexpr wchar_t kFrameworkKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
constexpr int kProgressSteps = 10;
constexpr long kMaxStepMs = 60000;  // a longer step from the payload is a mistake: the default is used

using demo::CChainerSession;

// Writes under the mutex, then tells the chainer.
template <typename Fn>
void Update(CChainerSession& session, Fn fn) {
    session.Locked(fn);
    session.Signal();
}

void Progress(CChainerSession& session, size_t field, std::chrono::milliseconds step) {
    for (int i = 1; i <= kProgressSteps; ++i) {
        std::this_thread::sleep_for(step);
        Update(session, [&](uint8_t* view) { view[field] = static_cast<uint8_t>(i * 255 / kProgressSteps); });
    }
}

// Both views, as the real installer writes them: a 32-bit reader and a 64-bit one find it alike.
bool RecordFramework() {
    auto registry = platform::Registry();
    const platform::RegValue release{platform::RegType::Dword, L"", kNetFramework452Release};
    const platform::RegValue install{platform::RegType::Dword, L"", 1};
    const platform::RegValue version{platform::RegType::String, L"4.5.51209", 0};
    for (const unsigned view : {platform::kKeyWow64_64Key, platform::kKeyWow64_32Key}) {
        const auto hive = platform::RegHive::LocalMachine;
        if (registry->SetValue(hive, kFrameworkKey, L"Release", view, release, true) !=
                platform::kErrorSuccess ||
            registry->SetValue(hive, kFrameworkKey, L"Install", view, install, true) !=
                platform::kErrorSuccess ||
            registry->SetValue(hive, kFrameworkKey, L"Version", view, version, true) !=
                platform::kErrorSuccess)
            return false;
    }
    return true;
}

}  // namespace

int Utf8Main(int argc, char** argv) {
    const std::string sectionName = demo::PipeSectionName(argc, argv);
    if (sectionName.empty()) {
        std::fprintf(stderr, "usage: %s /q /verysilent /norestart /pipe SECTION\n", argv[0]);
        return 2;
    }
    demo::CSetupPayload payload;
    payload.LoadSelf();  // without one, every setting keeps its default
    platform::SetNamedObjectScope(platform::Utf8ToWideLenient(payload.Setting("object_scope")));
    const std::string registryRoot = payload.Setting("registry_root");
    if (!registryRoot.empty()) {
        const bool machine64 =
            platform::Is64BitArchitecture(platform::SystemInformation()->Native().wProcessorArchitecture);
        platform::SetRegistry(
            std::make_shared<platform::CRegistryStore>(platform::Utf8ToWideLenient(registryRoot), machine64));
    }
    const auto step = std::chrono::milliseconds(payload.SettingNumber("step_ms", 100, 0, kMaxStepMs));

    CChainerSession::OpenStatus status;
    const auto opened =
        CChainerSession::Open(platform::Utf8ToWideLenient(sectionName), chainer::kMessageData, false, status);
    if (!opened) return status == CChainerSession::OpenStatus::NoSection ? 3 : 4;
    CChainerSession& session = *opened;

    Progress(session, chainer::kDownloadProgress, step);
    Update(session, [](uint8_t* view) {
        chainer::WriteU32(view + chainer::kDownloadResult, chainer::kResultOk);
        view[chainer::kDownloadFinished] = 1;
    });
    Progress(session, chainer::kInstallProgress, step);
    const bool recorded = RecordFramework();
    Update(session, [&](uint8_t* view) {
        chainer::WriteU32(view + chainer::kInstallResult,
                          static_cast<uint32_t>(recorded ? chainer::kResultOk : chainer::kResultFail));
        view[chainer::kInstallFinished] = 1;
    });
    return recorded ? 0 : 1;
}
