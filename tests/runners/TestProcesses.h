#pragma once
// Processes for the runner tests on both platforms: this process's id, and a program that runs
// for a minute unless it is ended (Linux: sleep; Windows: the setup peer's "/sleep").
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Process.h"
#include "platform/TextConv.h"

namespace runnertest {

inline uint32_t ThisProcessId() {
#ifdef _WIN32
    return static_cast<uint32_t>(::_getpid());
#else
    return static_cast<uint32_t>(::getpid());
#endif
}

// Copies the sleeping program to `target` (a name of the test's own; a copy already there is
// kept, since Windows does not replace a running program's file) and starts it there.
inline std::unique_ptr<platform::CProcess> StartSleeperAs(const std::filesystem::path& target) {
#ifdef _WIN32
    const std::filesystem::path program = MOVELO_SLEEPER;
    const std::wstring argument = L"/sleep";
#else
    const std::filesystem::path program = "/bin/sleep";
    const std::wstring argument = L"60";
#endif
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::copy_file(program, target, std::filesystem::copy_options::skip_existing, ec);
    if (ec) return nullptr;
#ifdef _WIN32
    const std::wstring path = target.wstring();
#else
    const std::wstring path = platform::Utf8ToWide(target.string());
#endif
    return platform::CProcess::StartFile(path, {path, argument});
}

}  // namespace runnertest
