// The other process of the Windows named-object tests: opens the test's objects by name (in the
// test's scope) and does one thing with them, then ends.
//   peer <scope> write <section> <text>    writes the text at the start of the section
//   peer <scope> set <event>               signals the event
//   peer <scope> abandon <mutex>           takes the mutex and ends without releasing it
//   peer <scope> args <section> <arg>...   writes the arguments it got, one per line
//   peer <scope> exit <code>               ends with that code
//   peer <scope> sleep <ms>                sleeps, then ends with 0
//   peer <scope> guard <name> <ready> <release>
//                                          takes the instance guard, signals <ready> (1: taken,
//                                          by exit code 3 when not), holds it until <release>
//   peer <scope> guard-window <name> <ready> <release>
//                                          the same, with a visible top-level window of its own
//                                          whose messages it answers while it holds the guard
//   peer <scope> squat mapping|mutex <full name> <ready> <release>
//                                          a program that takes a name first: creates a section
//                                          or mutex of that full name ("Global\..." or
//                                          "Local\...") that nobody may open, holds it until
//                                          <release> (exit code 3 when it could not make it)
//   peer <scope> crash <report> segv|abort installs the crash report handler, then crashes
//   peer <scope> record <file> <arg>       writes the argument (UTF-8) into the file: a stand-in
//                                          browser for the shell's address associations
//   peer                                   the product: writes "started.txt" into its working
//                                          folder, holding that folder and its own path
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/CrashReport.h"
#include "platform/InstanceGuard.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/NamedObjectScope.h"
#include "platform/SharedSection.h"
#include "platform/TextConv.h"

using namespace platform;

namespace {

[[gnu::noinline]] void CrashOnPurpose(volatile int* target) {
    *target = 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 1) {
        std::ofstream out("started.txt", std::ios::binary);
        out << WideToUtf8(std::filesystem::current_path().wstring()) << "\n" << WideToUtf8(argv[0]) << "\n";
        return out.good() ? 0 : 1;
    }
    if (argc < 4) return 2;
    SetNamedObjectScope(argv[1]);
    const std::wstring command = argv[2];
    const std::wstring name = argv[3];
    if (command == L"write" && argc == 5) {
        auto section = CSharedSection::Open(name);
        const std::wstring text = argv[4];
        return section && section->Write(0, text.c_str(), text.size() * sizeof(wchar_t)) ? 0 : 1;
    }
    if (command == L"args") {
        auto section = CSharedSection::Open(name);
        std::wstring text;
        for (int i = 4; i < argc; ++i) text += std::wstring(argv[i]) + L"\n";
        return section && section->Write(0, text.c_str(), (text.size() + 1) * sizeof(wchar_t)) ? 0 : 1;
    }
    if (command == L"record" && argc == 5) {
        std::ofstream out(std::filesystem::path(name), std::ios::binary);
        out << WideToUtf8(argv[4]);
        return out.good() ? 0 : 1;
    }
    if (command == L"exit") return std::stoi(name);
    if (command == L"sleep") {
        ::Sleep(static_cast<unsigned>(std::stoul(name)));
        return 0;
    }
    if (command == L"set") {
        auto event = CNamedEvent::Open(name);
        return event && event->Set() ? 0 : 1;
    }
    if (command == L"abandon") {
        auto mutex = CNamedMutex::Open(name);
        if (!mutex || mutex->Lock() == CNamedMutex::LockResult::Failed) return 1;
        std::exit(0);  // holding it
    }
    if (command == L"crash" && argc == 5) {
        if (!InstallCrashReportHandler(name)) return 1;
        if (std::wstring(argv[4]) == L"abort") std::abort();
        CrashOnPurpose(nullptr);
        return 0;
    }
    if (command == L"guard-window" && argc == 6) {
        auto ready = CNamedEvent::Open(argv[4]);
        auto release = CNamedEvent::Open(argv[5]);
        if (!ready || !release) return 1;
        auto guard = CInstanceGuard::TryAcquire(L"", name);
        if (!guard) {
            ready->Set();
            return 3;
        }
        HWND window = ::CreateWindowExW(0, L"STATIC", L"first instance", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                        40, 300, 200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (window == nullptr) return 1;
        ready->Set();
        while (!release->Wait(20)) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::DestroyWindow(window);
        return 0;
    }
    if (command == L"squat" && argc == 7) {
        auto ready = CNamedEvent::Open(argv[5]);
        auto release = CNamedEvent::Open(argv[6]);
        if (!ready || !release) return 1;
        // Everyone denied everything: not even an administrator may open it.
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;GA;;;WD)", SDDL_REVISION_1,
                                                                    &descriptor, nullptr))
            return 1;
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        const std::wstring full = argv[4];
        HANDLE object = name == L"mutex" ? ::CreateMutexW(&attributes, FALSE, full.c_str())
                                         : ::CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes,
                                                                PAGE_READWRITE, 0, 4096, full.c_str());
        ::LocalFree(descriptor);
        ready->Set();
        if (object == nullptr) return 3;
        release->Wait(kWaitInfinite);
        ::CloseHandle(object);
        return 0;
    }
    if (command == L"guard" && argc == 6) {
        auto ready = CNamedEvent::Open(argv[4]);
        auto release = CNamedEvent::Open(argv[5]);
        if (!ready || !release) return 1;
        auto guard = CInstanceGuard::TryAcquire(L"", name);
        ready->Set();
        if (!guard) return 3;
        release->Wait(kWaitInfinite);
        return 0;
    }
    return 2;
}
