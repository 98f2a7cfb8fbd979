#pragma once
// What the runner tests share: a scratch platform (home, Downloads, registry store), the test PKI
// as the trusted signing roots, a named-object scope of this test process, the installer state
// and factory made fresh for each test, and a thread-safe log of the progress callbacks.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "PeerSigning.h"
#include "PeerStaging.h"
#include "platform/NamedObjectScope.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"
#include "runners/CInnosetupOLInteract.h"
#include "runners/OLInteractFactory.h"
#include "state/InstallPublic.h"
#include "support/ProcessState.h"
#include "support/ScratchPlatform.h"

namespace runnertest {

namespace fs = std::filesystem;

// A path as wide text and as UTF-8 (on Windows the narrow form of a path is in the ANSI code page).
inline std::wstring W(const fs::path& path) {
#ifdef _WIN32
    return path.wstring();
#else
    return platform::Utf8ToWide(path.string());
#endif
}
inline std::string U8(const fs::path& path) {
    return platform::WideToUtf8(W(path));
}

class CProgressLog {
public:
    InstallProgressFn Fn() {
        return [this](const std::wstring& name, const double percent) {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_vecEntries.emplace_back(name, percent);
        };
    }
    std::vector<std::pair<std::wstring, double>> Entries() const {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecEntries;
    }
    std::vector<double> Values() const {
        std::vector<double> values;
        for (const auto& entry : Entries()) values.push_back(entry.second);
        return values;
    }

private:
    mutable std::mutex m_mtx;
    std::vector<std::pair<std::wstring, double>> m_vecEntries;
};

class RunnerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_keys.Ok());
        m_strOldScope = platform::SetNamedObjectScope(Scope());
        ResetState();
    }
    void TearDown() override {
        testsupport::ResetProcessState();
        platform::SetNamedObjectScope(m_strOldScope);
    }

    // A fresh installer state with this test's settings, and a fresh progress time stamp.
    void ResetState() {
        testsupport::ResetProcessState();
        CInstallPublic* state = CInstallPublic::Instance();
        state->SetSigningRoots(W(m_keys.TrustedRoots()));
        state->SetInstallDir(W(InstallDir()));
        state->SetLanguage(L"EN");
        CCInnosetupOLInteract::ResetProgressStamp();
    }

#ifdef _WIN32
    static std::wstring Scope() {
        return L"t" + std::to_wstring(::_getpid());
    }
#else
    static std::wstring Scope() {
        return L"t" + std::to_wstring(::getpid());
    }
#endif
    fs::path Downloads() const {
        return m_scratch.Home() / "Downloads";
    }
    // A folder with a space in its name, not there yet.
    fs::path InstallDir() const {
        return m_scratch.Home() / "Programs Folder" / "Vantorel Movelo";
    }
    fs::path ArgsFile() const {
        return m_scratch.Dir() / "args.txt";
    }
    fs::path AnswerFile() const {
        return m_scratch.Dir() / "answers.txt";
    }
    std::wstring ProgressPath() {
        return CInstallPublic::Instance()->GetTempDir() + L"progress.txt";
    }

    std::map<std::string, std::string> PeerSettings(const std::string& mode = "normal") const {
        return {{"mode", mode},
                {"step_ms", "10"},
                {"registry_root", U8(m_scratch.Dir().Path() / "registry")},
                {"machine", "amd64"},
                {"object_scope", platform::WideToUtf8(Scope())},
                {"args_file", U8(ArgsFile())},
                {"answer_file", U8(AnswerFile())}};
    }

    // Reads a Config.ini whose section "Config" holds `lines`; keeps the install folder.
    void ReadConfig(const std::string& lines) {
        const fs::path program = m_scratch.Dir() / "program";
        testsupport::WriteFile(program / "skin_anima" / "Config.ini", "[Config]\r\n" + lines);
        CInstallPublic* state = CInstallPublic::Instance();
        const std::wstring installDir = state->GetInstallDir();
        state->ReadConfig(W(program) + platform::kPathSeparator);
        state->SetInstallDir(installDir);
    }

    testsupport::ScratchPlatform m_scratch;
    testsupport::CSigningKeys m_keys{m_scratch.Dir() / "pki"};
    CProgressLog m_progress;
    std::wstring m_strOldScope;
};

}  // namespace runnertest
