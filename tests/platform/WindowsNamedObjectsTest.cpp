// Named sections, events and mutexes and the instance guard on Windows, shared with a real second
// process (the peer program). The same promises as on Linux, with Windows's own rules where they
// differ: an object of a live process is never replaced, so Create fails while the name is in use.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/DesktopUser.h"
#include "platform/InstallLog.h"
#include "platform/InstanceGuard.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/NamedObjectScope.h"
#include "platform/SharedSection.h"
#include "platform/TextConv.h"
#include "platform/win32/DesktopShellStart.h"
#include "support/ScratchDir.h"

using namespace platform;

namespace {

// Each test process has a scope of its own, so parallel tests never share an object.
class WindowsNamedObjects : public ::testing::Test {
protected:
    // Each test process gets a scope made from its id, so process 4242 works under "t4242". The
    // scope that was set before is kept so TearDown can put it back for later tests in this
    // process.
    void SetUp() override {
        m_strScope = L"t" + std::to_wstring(::GetCurrentProcessId());
        m_strOldScope = SetNamedObjectScope(m_strScope);
    }
    void TearDown() override { SetNamedObjectScope(m_strOldScope); }

    // Starts the peer with the arguments; waits for it when asked. Returns its exit code, or -1.
    int RunPeer(const std::wstring& arguments, PROCESS_INFORMATION* keep = nullptr) {
        // The scope goes before the command, so the peer looks up names in the same scope as the
        // test. With scope "t4242" and arguments "set Event", the line reads "<peer>" t4242 set
        // Event.
        std::wstring line = L"\"" MOVELO_WIDE_PEER L"\" " + m_strScope + L" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // The application name is null, so the program comes from the quoted first token of the
        // line. No handles are inherited, and the peer gets this process's folder and environment.
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process))
            return -1;
        ::CloseHandle(process.hThread);
        // With keep, the caller owns the process handle and must wait on it and close it. The 0
        // returned here means only that the peer started, not that it succeeded.
        if (keep != nullptr) {
            *keep = process;
            return 0;
        }
        ::WaitForSingleObject(process.hProcess, 30000);
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        ::CloseHandle(process.hProcess);
        // This is the peer's own exit code. The -1 promised above comes back only when
        // CreateProcessW fails.
        return static_cast<int>(code);
    }

    // Passed to every peer so that both processes agree on the names of objects.
    std::wstring m_strScope;
    // The scope SetUp replaced, restored in TearDown.
    std::wstring m_strOldScope;
};

}  // namespace

TEST_F(WindowsNamedObjects, SectionIsSharedByNameStartsZeroedAndIsNeverTakenOver) {
    auto section = CSharedSection::Create(L"Section", 4096);
    ASSERT_NE(section, nullptr);
    // The size is checked with at least, not equal, since the section may be larger than asked.
    ASSERT_GE(section->Size(), 4096u);
    // Only the first byte is 1. A read that fails but leaves the buffer untouched would show as a
    // mismatch with the 16 zero bytes below.
    char first[16] = {1};
    ASSERT_TRUE(section->Read(0, first, sizeof first));
    EXPECT_EQ(std::string(first, sizeof first), std::string(16, '\0'));

    // The peer writes "hello" as wide characters at offset 0 through its own handle on the same
    // named section.
    ASSERT_EQ(RunPeer(L"write Section hello"), 0);
    wchar_t text[5] = {};
    // The buffer holds 5 wchar_t, so sizeof passes a byte count (10 on Windows), not a character
    // count.
    ASSERT_TRUE(section->Read(0, text, sizeof text));
    EXPECT_EQ(std::wstring(text, 5), L"hello");

    EXPECT_EQ(CSharedSection::Create(L"Section", 4096), nullptr) << "a live section is not replaced";
    EXPECT_EQ(CSharedSection::Open(L"Missing"), nullptr);
    // Two bytes written at offset Size()-1 would end one byte past the section: for a size of
    // 4096, offset 4095 plus 2 reaches 4097. The write must be refused, not grow the section.
    EXPECT_FALSE(section->Write(section->Size() - 1, text, 2)) << "never grown";
    // A read starting exactly at Size() covers no valid byte, even for a length of 1.
    EXPECT_FALSE(section->Read(section->Size(), text, 1));
    // Dropping the only handle removes the name, so Open fails and a fresh Create of a smaller
    // size succeeds.
    section.reset();
    EXPECT_EQ(CSharedSection::Open(L"Section"), nullptr) << "gone with its last handle";
    EXPECT_NE(CSharedSection::Create(L"Section", 16), nullptr);
}

TEST_F(WindowsNamedObjects, EventWakesAcrossProcessesAndResetsOnWait) {
    auto event = CNamedEvent::Create(L"Event");
    ASSERT_NE(event, nullptr);
    // A new event starts unsignalled.
    EXPECT_FALSE(event->Wait(0));
    ASSERT_EQ(RunPeer(L"set Event"), 0);
    EXPECT_TRUE(event->Wait(10000));
    // One successful wait consumes the signal, so the event resets itself on wait.
    EXPECT_FALSE(event->Wait(0)) << "the wait took the signal";
    // The peer exits with 1 when the event it is told to set does not exist.
    EXPECT_EQ(RunPeer(L"set Missing"), 1);
    // Create refuses a name that a live event still holds.
    EXPECT_EQ(CNamedEvent::Create(L"Event"), nullptr);
}

TEST_F(WindowsNamedObjects, MutexLeftByADeadOwnerIsAbandonedAndKeepsOtherThreadsOut) {
    auto mutex = CNamedMutex::Create(L"Mutex");
    ASSERT_NE(mutex, nullptr);
    // The peer takes the mutex and exits without releasing it.
    ASSERT_EQ(RunPeer(L"abandon Mutex"), 0);
    // The first Lock after the owner's death reports Abandoned but still gives ownership. The
    // second Lock on the same thread then counts it twice, which is why Unlock runs twice below.
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Abandoned);
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Acquired) << "taken again by its holder";

    auto other = CNamedMutex::Open(L"Mutex");
    ASSERT_NE(other, nullptr);
    bool taken = false;
    std::thread thread([&] {
        // This thread never owned the mutex, so its Unlock must neither fail loudly nor release
        // the main thread's hold.
        other->Unlock();  // not its to release: changes nothing
        taken = other->Lock() != CNamedMutex::LockResult::Failed;
        other->Unlock();
    });
    ::Sleep(100);
    // One of the two holds is released. The other thread must still be blocked, so taken stays
    // false.
    mutex->Unlock();
    EXPECT_FALSE(taken) << "still held once";
    // The second Unlock frees the mutex, and join waits until the thread has taken and released
    // it.
    mutex->Unlock();
    thread.join();
    EXPECT_TRUE(taken);
}

TEST_F(WindowsNamedObjects, TheInstanceGuardIsHeldByOneProcessUntilItEnds) {
    const std::wstring name = L"MoveloGuard" + m_strScope;
    auto ready = CNamedEvent::Create(L"Ready");
    auto release = CNamedEvent::Create(L"Release");
    ASSERT_TRUE(ready && release);
    PROCESS_INFORMATION peer{};
    // The peer takes the guard, sets Ready, and keeps the guard until Release is set.
    ASSERT_EQ(RunPeer(L"guard " + name + L" Ready Release", &peer), 0);
    ASSERT_TRUE(ready->Wait(30000));
    // Another process holds the name, so this take must fail. A different name stays free.
    EXPECT_EQ(CInstanceGuard::TryAcquire(L"", name), nullptr);
    EXPECT_NE(CInstanceGuard::TryAcquire(L"", name + L"Other"), nullptr);
    release->Set();
    ::WaitForSingleObject(peer.hProcess, 30000);
    DWORD code = 1;
    ::GetExitCodeProcess(peer.hProcess, &code);
    ::CloseHandle(peer.hProcess);
    // The peer exits with 0 only when it held the guard for the whole exchange.
    EXPECT_EQ(code, 0u) << "the peer held the guard";
    auto mine = CInstanceGuard::TryAcquire(L"", name);
    EXPECT_NE(mine, nullptr);
    // The guard is not re-entrant: a second take in the holding process fails as well.
    EXPECT_EQ(CInstanceGuard::TryAcquire(L"", name), nullptr) << "a second take in one process fails too";
    // A name with a backslash is refused outright.
    EXPECT_EQ(CInstanceGuard::TryAcquire(L"", L"a\\b"), nullptr);
}

namespace {

// An object's security as read back from the system: owner, the ACEs of its DACL (type, mask,
// SID) and, when it has one, its mandatory label's SID.
struct CReadSecurity {
    // Stays false when the owner and DACL query failed; every other field is then empty.
    bool read = false;
    std::wstring owner;
    struct CAce {
        BYTE type;
        ACCESS_MASK mask;
        std::wstring sid;
    };
    std::vector<CAce> aces;
    // Set from SE_DACL_PROTECTED, meaning the DACL takes no entries from a parent.
    bool dacl_protected = false;
    // Empty when the object has no mandatory label or the label query failed.
    std::wstring label;
};

// Returns an empty string for a null SID or when conversion fails, so callers compare text only.
std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (sid == nullptr || !::ConvertSidToStringSidW(sid, &text)) return L"";
    std::wstring result = text;
    ::LocalFree(text);
    return result;
}

// Two separate queries are made: owner and DACL first, then the label on its own. A failed label
// query leaves an object still readable, just without a label.
CReadSecurity ReadSecurity(HANDLE object) {
    CReadSecurity result;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return result;
    result.read = true;
    result.owner = SidText(owner);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    result.dacl_protected = (control & SE_DACL_PROTECTED) != 0;
    // A null DACL gives no entries at all, which the tests then see as an empty aces list.
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) continue;
        // Each ACE is read through the allowed-ACE layout for its mask and SID, while its real
        // type comes from the header, so the tests can insist it is an allow entry.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        result.aces.push_back({allowed->Header.AceType, allowed->Mask, SidText(&allowed->SidStart)});
    }
    ::LocalFree(descriptor);
    PACL sacl = nullptr;
    if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                          &sacl, &descriptor) == ERROR_SUCCESS) {
        for (DWORD i = 0; sacl != nullptr && i < sacl->AceCount; ++i) {
            void* ace = nullptr;
            if (::GetAce(sacl, i, &ace) &&
                static_cast<ACE_HEADER*>(ace)->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
                result.label = SidText(&static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace)->SidStart);
        }
        ::LocalFree(descriptor);
    }
    return result;
}

bool Elevated() {
    return ProcessElevation() == Elevation::Elevated;
}

}  // namespace

// Made for this user alone (and, elevated, above the reach of the user's unelevated programs),
// whatever the token's default would have given.
TEST_F(WindowsNamedObjects, TheChainersObjectsAreOpenToTheirUserAloneAsReadBack) {
    auto section = CSharedSection::Create(L"Private", 4096);
    auto event = CNamedEvent::Create(L"PrivateEvent");
    auto mutex = CNamedMutex::Create(L"PrivateMutex");
    ASSERT_TRUE(section && event && mutex);
    const std::wstring user = CurrentUserSid();
    ASSERT_FALSE(user.empty());
    // Builds the system-level name the library gives each kind of object, so the objects can be
    // opened directly with the Win32 calls.
    const auto wide = [](NamedObjectKind kind, const wchar_t* name) {
        return Utf8ToWide(SystemObjectName(kind, name));
    };
    // READ_CONTROL is the only access asked for; it is enough to read an object's security.
    HANDLE handles[] = {
        ::OpenFileMappingW(READ_CONTROL, FALSE, wide(NamedObjectKind::Section, L"Private").c_str()),
        ::OpenEventW(READ_CONTROL, FALSE, wide(NamedObjectKind::Event, L"PrivateEvent").c_str()),
        ::OpenMutexW(READ_CONTROL, FALSE, wide(NamedObjectKind::Mutex, L"PrivateMutex").c_str()),
    };
    for (HANDLE handle : handles) {
        ASSERT_NE(handle, nullptr);
        const CReadSecurity security = ReadSecurity(handle);
        ::CloseHandle(handle);
        ASSERT_TRUE(security.read);
        EXPECT_TRUE(security.dacl_protected) << "nothing inherited";
        // There must be exactly one entry, an allow entry for the current user, with a mask that
        // grants something.
        ASSERT_EQ(security.aces.size(), 1u);
        EXPECT_EQ(security.aces[0].type, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(WideToUtf8(security.aces[0].sid), WideToUtf8(user));
        EXPECT_NE(security.aces[0].mask, 0u);
        // Elevated, the high label keeps the user's unelevated programs out.
        EXPECT_EQ(WideToUtf8(security.label), Elevated() ? "S-1-16-12288" : "");
    }
}

TEST_F(WindowsNamedObjects, TheGuardIsMachineWideAndBelongsToTheAdministratorsAsReadBack) {
    const std::wstring name = L"MoveloGuardDacl" + m_strScope;
    auto guard = CInstanceGuard::TryAcquire(L"", name);
    ASSERT_NE(guard, nullptr);
    // The guard lives in the Global namespace when elevated and in Local otherwise, and it is
    // opened as a file mapping.
    const std::wstring full = (Elevated() ? L"Global\\" : L"Local\\") + name;
    HANDLE handle = ::OpenFileMappingW(READ_CONTROL, FALSE, full.c_str());
    ASSERT_NE(handle, nullptr) << WideToUtf8(full);
    const CReadSecurity security = ReadSecurity(handle);
    ::CloseHandle(handle);
    ASSERT_TRUE(security.read);
    EXPECT_TRUE(security.dacl_protected);
    std::vector<std::string> sids;
    for (const auto& ace : security.aces) {
        EXPECT_EQ(ace.type, ACCESS_ALLOWED_ACE_TYPE);
        sids.push_back(WideToUtf8(ace.sid));
    }
    if (Elevated()) {
        // The owner must be Administrators (S-1-5-32-544). The DACL must be LocalSystem then
        // Administrators, in that order, since the vectors are compared element by element.
        EXPECT_EQ(WideToUtf8(security.owner), "S-1-5-32-544");
        EXPECT_EQ(sids, (std::vector<std::string>{"S-1-5-18", "S-1-5-32-544"}));
    } else {
        EXPECT_EQ(sids, std::vector<std::string>{WideToUtf8(CurrentUserSid())});
    }
}

// A program that took the guard's name first, with a DACL that shuts everybody out or as an
// object of another kind, neither keeps the installer from running nor passes for an installer;
// the log says what was found.
TEST_F(WindowsNamedObjects, AGuardNameTakenFirstByAnotherProgramDoesNotStopTheInstaller) {
    testsupport::ScratchDir dir;
    // A log is opened so the message about the foreign object can be checked at the end.
    ASSERT_TRUE(OpenInstallLog((dir.Path() / L"logs").wstring()));
    auto ready = CNamedEvent::Create(L"SquatReady");
    auto release = CNamedEvent::Create(L"SquatRelease");
    ASSERT_TRUE(ready && release);
    // The squatter holds the guard's name once as a file mapping and once as a mutex.
    for (const wchar_t* kind : {L"mapping", L"mutex"}) {
        SCOPED_TRACE(WideToUtf8(kind));
        const std::wstring name = L"MoveloGuardSquat" + std::wstring(kind) + m_strScope;
        const std::wstring full = (Elevated() ? L"Global\\" : L"Local\\") + name;
        PROCESS_INFORMATION peer{};
        // The squatter gets the full namespaced name, while TryAcquire below gets the bare name,
        // as an outside program would.
        ASSERT_EQ(RunPeer(L"squat " + std::wstring(kind) + L" " + full + L" SquatReady SquatRelease", &peer),
                  0);
        ASSERT_TRUE(ready->Wait(30000));
        // The guard is still granted even though the name was taken first.
        auto guard = CInstanceGuard::TryAcquire(L"", name);
        EXPECT_NE(guard, nullptr) << "the squatter does not count as an installer";
        EXPECT_FALSE(CInstanceGuard::ShowHolderWindow(L"", name)) << "nor has it a window to show";
        release->Set();
        ::WaitForSingleObject(peer.hProcess, 30000);
        DWORD code = 1;
        ::GetExitCodeProcess(peer.hProcess, &code);
        ::CloseHandle(peer.hProcess);
        EXPECT_EQ(code, 0u) << "the squatter held the name";
    }
    // Read before the log is closed, while InstallLogPath still names the open file.
    const std::string log = testsupport::ReadFile(std::filesystem::path(InstallLogPath()));
    CloseInstallLog();
    EXPECT_NE(log.find("it was not made by an installer, and the installer goes on without it"),
              std::string::npos)
        << log;
}

// The first installer's window comes to the front when a second one starts, over the window
// that had the foreground.
TEST_F(WindowsNamedObjects, ASecondStartBringsTheHoldersWindowToTheFront) {
    const std::wstring name = L"MoveloGuardWindow" + m_strScope;
    auto ready = CNamedEvent::Create(L"WindowReady");
    auto release = CNamedEvent::Create(L"WindowRelease");
    ASSERT_TRUE(ready && release);
    PROCESS_INFORMATION peer{};
    ASSERT_EQ(RunPeer(L"guard-window " + name + L" WindowReady WindowRelease", &peer), 0);
    ASSERT_TRUE(ready->Wait(30000));
    // A visible window of this process is needed so it can hold the foreground before the guard is
    // tried.
    HWND mine = ::CreateWindowExW(0, L"STATIC", L"second instance", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80,
                                  300, 200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(mine, nullptr);
    // Dispatches pending messages so activation of our window, and its loss, can go through.
    const auto pump = [] {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    };
    const auto foregroundProcess = [] {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(::GetForegroundWindow(), &pid);
        return pid;
    };
    ::SetForegroundWindow(mine);
    // Polls up to 100 times 20 ms, about 2 seconds, for our window to come to the front.
    for (int i = 0; i < 100 && foregroundProcess() != ::GetCurrentProcessId(); ++i) {
        pump();
        ::Sleep(20);
    }
    EXPECT_EQ(foregroundProcess(), ::GetCurrentProcessId()) << "ours in front first";

    EXPECT_EQ(CInstanceGuard::TryAcquire(L"", name), nullptr);
    EXPECT_TRUE(CInstanceGuard::ShowHolderWindow(L"", name));
    // Polls up to 250 times 20 ms, about 5 seconds, for the peer's window to take the foreground.
    for (int i = 0; i < 250 && foregroundProcess() != peer.dwProcessId; ++i) {
        pump();
        ::Sleep(20);
    }
    EXPECT_EQ(foregroundProcess(), peer.dwProcessId) << "the holder's window is in front";
    // No process holds this name, so there is no window to show.
    EXPECT_FALSE(CInstanceGuard::ShowHolderWindow(L"", name + L"Nobody"));

    ::DestroyWindow(mine);
    // Release lets the peer drop the guard and exit, and its exit code 0 confirms it held the
    // guard throughout.
    release->Set();
    ::WaitForSingleObject(peer.hProcess, 30000);
    DWORD code = 1;
    ::GetExitCodeProcess(peer.hProcess, &code);
    ::CloseHandle(peer.hProcess);
    EXPECT_EQ(code, 0u) << "the peer held the guard";
}
