// The demo programs as the installer meets them: the product setup and the framework installer,
// packed and signed as scripts/demo.sh serves them, run by the installer's own runners; and the
// product drawing its window without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "demo/SetupPayload.h"
#include "platform/NamedObjectScope.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"
#include "platform/TextConv.h"
#include "runners/CInnosetupOLInteract.h"
#include "runners/NetFrameworkCheck.h"
#include "runners/OLInteractFactory.h"
#include "state/InstallPublic.h"
#include "support/ProcessState.h"
#include "support/ScratchPlatform.h"
#include "support/SigningKeys.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

std::wstring W(const fs::path& path) {
    return platform::Utf8ToWide(path.string());
}

// Fixture giving each test a scratch home, its own signing keys, a named-object scope of its own
// and a freshly reset installer state, so one test's install, registry records or progress cannot
// be seen by the next.
class DemoSetups : public ::testing::Test {
protected:
    // The keys must have been made before their trusted roots go to the state; the previous scope
    // is kept so TearDown can put it back after the state is reset a second time.
    void SetUp() override {
        ASSERT_TRUE(m_keys.Ok());
        m_strOldScope = platform::SetNamedObjectScope(Scope());
        testsupport::ResetProcessState();
        CInstallPublic* state = CInstallPublic::Instance();
        state->SetSigningRoots(W(m_keys.TrustedRoots()));
        state->SetInstallDir(W(InstallDir()));
        state->SetLanguage(L"EN");
        CCInnosetupOLInteract::ResetProgressStamp();
    }
    void TearDown() override {
        testsupport::ResetProcessState();
        platform::SetNamedObjectScope(m_strOldScope);
    }

    // The process id keeps test processes that run at once apart, e.g. pid 4321 gives the scope
    // "demo4321"; the framework test passes the same name to its setup as object_scope.
    static std::wstring Scope() { return L"demo" + std::to_wstring(::getpid()); }
    fs::path Downloads() const { return m_scratch.Home() / "Downloads"; }
    // The install directory under the scratch home; the product test later expects the setup to
    // have put its file here and recorded this place.
    fs::path InstallDir() const { return m_scratch.Home() / ".local" / "opt" / "Vantorel Movelo"; }
    std::wstring ProgressPath() { return CInstallPublic::Instance()->GetTempDir() + L"progress.txt"; }

    // Packs a demo program with its payload and signs it, as the demo's release server has it.
    fs::path Stage(const char* program, const std::string& name,
                   std::vector<demo::CSetupPayload::CFileSource> files,
                   std::map<std::string, std::string> settings) {
        // Written with EXPECT and not ASSERT because gtest's ASSERT only works in functions
        // returning void; a failed pack still returns the path, and the runner started on it then
        // fails visibly.
        const fs::path target = Downloads() / name;
        fs::create_directories(Downloads());
        std::string error;
        EXPECT_TRUE(demo::CSetupPayload::Write(program, files, settings, target.string(), error)) << error;
        EXPECT_TRUE(m_keys.Sign(target));
        return target;
    }

    // The spec goes to the factory as it is; each test checks the returned pointer before it runs
    // it.
    std::unique_ptr<IOLInteract> Runner(const std::wstring& spec, const fs::path& setup) {
        return COLInteractFactory::Instance()->Create(spec, ProgressPath(), W(setup), ProgressFn());
    }

    // The callback can be called from another thread, hence the lock; Progress hands back a copy
    // taken under the same lock, so the assertions read a list that no longer changes.
    InstallProgressFn ProgressFn() {
        return [this](const std::wstring&, double percent) {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_vecProgress.push_back(percent);
        };
    }
    std::vector<double> Progress() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecProgress;
    }

    std::string RegistryRoot() const { return (m_scratch.Dir().Path() / "registry").string(); }

    // Scratch platform for the host's native processor architecture, as the system info reports
    // it.
    testsupport::ScratchPlatform m_scratch{platform::CLinuxSystemInfo().Native().wProcessorArchitecture};
    testsupport::CSigningKeys m_keys{m_scratch.Dir() / "pki"};
    std::wstring m_strOldScope;
    std::mutex m_mtx;
    std::vector<double> m_vecProgress;
};

// The setup is packed with the product program as MoveloApp.exe and a registry_root inside the
// scratch directory, so what it records stays in this test.
TEST_F(DemoSetups, ProductSetupInstallsTheProductSoTheNextRunFindsIt) {
    const fs::path setup = Stage(DEMO_PRODUCT_SETUP, "MoveloSetup.exe", {{"MoveloApp.exe", DEMO_PRODUCT_EXE}},
                                 {{"registry_root", RegistryRoot()}, {"step_ms", "5"}});
    CInstallPublic* state = CInstallPublic::Instance();
    EXPECT_FALSE(state->FindPreviousInstall());

    auto runner = Runner(L"CConfigOLInteract,Vantorel Movelo", setup);
    ASSERT_TRUE(runner);
    EXPECT_TRUE(runner->Run());
    runner->Wait();
    EXPECT_EQ(runner->GetRunOutcome(), RUN_COMPLETED);

    const fs::path exe = InstallDir() / "MoveloApp.exe";
    ASSERT_TRUE(fs::exists(exe));
    EXPECT_EQ(ReadFile(exe), ReadFile(DEMO_PRODUCT_EXE));
    // The installed copy must keep the executable bit, not only the same bytes.
    EXPECT_EQ(::access(exe.c_str(), X_OK), 0);
    const std::vector<double> progress = Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100.0);
    // Progress must end at exactly 100 and never go down on the way.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    const std::string log = ReadFile(InstallDir() / "Innosetuplog.txt");
    // The language set as "EN" in SetUp reaches the setup and shows in its log in lower case.
    EXPECT_NE(log.find("language en"), std::string::npos) << log;
    EXPECT_NE(log.find("setup finished"), std::string::npos) << log;

    // The next installer run finds the installation where the setup put it.
    state->SetInstallDir(L"/elsewhere");
    // Succeeds only through what the setup recorded under registry_root, and moves the install
    // directory back from "/elsewhere".
    EXPECT_TRUE(state->FindPreviousInstall());
    EXPECT_EQ(state->GetInstallDir(), W(InstallDir()));
    EXPECT_EQ(state->GetPreviousInstallLocation(), W(InstallDir()));
}

// With no file in the payload the setup installs nothing; the result of Run is not checked, only
// that nothing was installed and nothing recorded.
TEST_F(DemoSetups, ProductSetupWithoutItsProductInstallsNothing) {
    const fs::path setup = Stage(DEMO_PRODUCT_SETUP, "MoveloSetup.exe", {},
                                 {{"registry_root", RegistryRoot()}, {"step_ms", "5"}});
    auto runner = Runner(L"CConfigOLInteract", setup);
    ASSERT_TRUE(runner);
    runner->Run();
    runner->Wait();
    EXPECT_FALSE(fs::exists(InstallDir() / "MoveloApp.exe"));
    EXPECT_FALSE(CInstallPublic::Instance()->FindPreviousInstall());
}

TEST_F(DemoSetups, FrameworkInstallerRecordsTheFrameworkSoTheNextRunSkipsIt) {
    const fs::path setup = Stage(DEMO_FRAMEWORK_SETUP, "NDP452-KB2901954-Web.exe", {},
                                 {{"registry_root", RegistryRoot()},
                                  {"object_scope", platform::WideToUtf8(Scope())},
                                  {"step_ms", "5"}});
    // Nothing is recorded before the run, so the check fails here.
    EXPECT_FALSE(IsNetFrameworkAtLeast(kNetFramework452Release));

    auto runner = Runner(L"CCInnosetupOLInteract,.NET Framework 4.5.2", setup);
    ASSERT_TRUE(runner);
    EXPECT_TRUE(runner->Run());
    runner->Wait();
    EXPECT_EQ(runner->GetRunOutcome(), RUN_COMPLETED);
    EXPECT_EQ(runner->GetProgress(), 100.0);
    EXPECT_TRUE(IsNetFrameworkAtLeast(kNetFramework452Release));
    // The recorded release must be exactly kNetFramework452Release: one above it must not be met.
    EXPECT_FALSE(IsNetFrameworkAtLeast(kNetFramework452Release + 1)) << "4.5.2 is what it installs";

    auto again = Runner(L"CCInnosetupOLInteract,.NET Framework 4.5.2", setup);
    ASSERT_TRUE(again);
    // The second runner finds the framework recorded by the first, so Run returns false and the
    // outcome is RUN_SKIPPED instead of a second install.
    EXPECT_FALSE(again->Run());
    EXPECT_EQ(again->GetRunOutcome(), RUN_SKIPPED);
}

// Width and height of a PNG file, from its header; 0, 0 when it is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes) {
    // 24 bytes are needed: the 8-byte signature, then the first chunk's length and type, then its
    // width at offset 16 and height at 20.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be = [&](size_t at) {
        uint32_t v = 0;
        // Big-endian, e.g. bytes 00 00 02 08 give (0x02 << 8) | 0x08 = 520.
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be(16), be(20)};
}

// The product is run with --screenshot and a target path; it must exit 0 within 60 seconds and
// leave a 520 by 320 PNG.
TEST(DemoProduct, DrawsItsWindowWithoutADisplay) {
    testsupport::ScratchDir dir;
    const fs::path png = dir / "product.png";
    auto process =
        platform::CProcess::StartFile(platform::Utf8ToWide(DEMO_PRODUCT_EXE),
                                      {platform::Utf8ToWide(DEMO_PRODUCT_EXE), L"--screenshot", W(png)});
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->Wait(60000));
    EXPECT_EQ(process->ExitCode(), 0);
    EXPECT_EQ(PngSize(ReadFile(png)), std::make_pair(520u, 320u));
}

}  // namespace
