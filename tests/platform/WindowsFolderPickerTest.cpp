// The system folder picker under a real shell dialog: a helper thread finds the dialog among this
// process's windows by its title and answers it through its own controls, as a person would.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "platform/FolderPicker.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FolderPick;

std::wstring WindowText(HWND hWnd) {
    wchar_t text[512] = {};
    ::GetWindowTextW(hWnd, text, 512);
    return text;
}

struct CFind {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK MatchTitle(HWND hWnd, LPARAM lParam) {
    auto* find = reinterpret_cast<CFind*>(lParam);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hWnd, &pid);
    if (pid != ::GetCurrentProcessId() || !::IsWindowVisible(hWnd) || WindowText(hWnd) != find->title)
        return TRUE;
    find->found = hWnd;
    return FALSE;
}

// Dispatches this thread's messages: a picker owned by a window of this thread sends it messages
// (enabling, activation) and waits for their answers, as it would from the installer's window.
void PumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

// The visible top-level window of this process with that title; null when none came in 30 s.
HWND WaitForOwnWindow(const std::wstring& title) {
    for (int i = 0; i < 3000; ++i) {
        CFind find{title};
        ::EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&find));
        if (find.found != nullptr) return find.found;
        PumpMessages();
        std::this_thread::sleep_for(10ms);
    }
    return nullptr;
}

// Every descendant window, one line each ("class id text"), for a failure message.
std::string DescribeChildren(HWND hDialog) {
    std::string lines;
    ::EnumChildWindows(
        hDialog,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            wchar_t cls[128] = {};
            ::GetClassNameW(hWnd, cls, 128);
            *reinterpret_cast<std::string*>(lParam) += platform::WideToUtf8(cls) + " " +
                                                       std::to_string(::GetDlgCtrlID(hWnd)) + " \"" +
                                                       platform::WideToUtf8(WindowText(hWnd)) + "\"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&lines));
    return lines;
}

// The dialog's name box (edt1 of the common dialogs' control numbers).
constexpr int kNameBox = 0x480;

// Presses a button of the dialog the way its own click would.
void Press(HWND hDialog, int id) {
    ::PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hDialog, id)));
}

class WindowsFolderPicker : public ::testing::Test {
protected:
    void SetUp() override {
        // Under Wine a dialog needs a display (X); the suite also runs these with one.
        if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr &&
            ::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0)
            GTEST_SKIP() << "no display for Wine's windows";
        m_folder = m_dir.Path() / L"J\u00fcrgen \u65e5\u672c";
        fs::create_directories(m_folder / L"inner");
    }

    // A failed check must not leave a picker open: its thread would be waited for forever.
    void TearDown() override {
        while (m_pick.valid() && m_pick.wait_for(100ms) != std::future_status::ready) {
            platform::CancelFolderPickers();
            PumpMessages();
        }
    }

    // Runs the picker on a thread of its own, as the installer's window does.
    std::shared_future<FolderPick> Pick(HWND hOwner, const std::wstring& start) {
        m_pick = std::async(std::launch::async, [=, this] {
                     return platform::PickFolder(hOwner, m_title, start);
                 }).share();
        return m_pick;
    }

    std::shared_future<FolderPick> m_pick;

    testsupport::ScratchDir m_dir;
    fs::path m_folder;
    const std::wstring m_title = L"Ordner w\u00e4hlen \u2013 Vantorel Movelo";
};

}  // namespace

TEST_F(WindowsFolderPicker, CancelAnswersCancelledNotUnavailable) {
    ASSERT_TRUE(platform::HasSystemFolderPicker());
    std::shared_future<FolderPick> pick = Pick(nullptr, m_folder.wstring());
    const HWND hDialog = WaitForOwnWindow(m_title);
    ASSERT_NE(hDialog, nullptr) << "no dialog titled as asked";
    Press(hDialog, IDCANCEL);
    ASSERT_EQ(pick.wait_for(60s), std::future_status::ready);
    const FolderPick result = pick.get();
    EXPECT_EQ(result.status, FolderPick::Status::Cancelled) << result.reason;
    EXPECT_TRUE(result.folder.empty());
}

// What a person types into the dialog's name box and confirms with OK: a name relative to the
// folder shown, which is the start folder or, when that does not exist yet (the default install
// folder on a fresh machine), its nearest existing parent; or a whole path.
TEST_F(WindowsFolderPicker, OkAnswersTheTypedFolderRelativeToTheStartFolder) {
    struct Case {
        fs::path start;
        std::wstring typed;
        fs::path chosen;
    } cases[] = {
        {m_folder / L"Vantorel" / L"Movelo", L"inner", m_folder / L"inner"},
        {m_folder, L"inner", m_folder / L"inner"},
        {m_dir.Path(), m_folder.wstring(), m_folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.start.wstring() + L" + " + c.typed));
        std::shared_future<FolderPick> pick = Pick(nullptr, c.start.wstring());
        const HWND hDialog = WaitForOwnWindow(m_title);
        ASSERT_NE(hDialog, nullptr);
        HWND hName = ::GetDlgItem(hDialog, kNameBox);
        ASSERT_NE(hName, nullptr) << DescribeChildren(hDialog);
        ::SendMessageW(hName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed.c_str()));
        Press(hDialog, IDOK);
        if (pick.wait_for(30s) != std::future_status::ready) {
            const std::string children = DescribeChildren(hDialog);
            Press(hDialog, IDCANCEL);
            FAIL() << "OK did not close the dialog; its controls:\n" << children;
        }
        const FolderPick result = pick.get();
        ASSERT_EQ(result.status, FolderPick::Status::Chosen) << result.reason;
        EXPECT_TRUE(fs::equivalent(result.folder, c.chosen)) << platform::WideToUtf8(result.folder);
    }
}

// The dialog is modal for its owner: the owner takes no input while it is open, and again after.
TEST_F(WindowsFolderPicker, TheOwnerIsDisabledWhileThePickerIsOpen) {
    const HWND hOwner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                          nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hOwner, nullptr);
    std::shared_future<FolderPick> pick = Pick(hOwner, m_folder.wstring());
    const HWND hDialog = WaitForOwnWindow(m_title);
    ASSERT_NE(hDialog, nullptr);
    EXPECT_EQ(::GetWindow(hDialog, GW_OWNER), hOwner);
    // The owner belongs to this thread, which must keep its messages going meanwhile.
    bool disabledMeanwhile = false;
    for (int i = 0; i < 500 && !disabledMeanwhile; ++i) {
        PumpMessages();
        disabledMeanwhile = !::IsWindowEnabled(hOwner);
        if (!disabledMeanwhile) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(disabledMeanwhile);
    Press(hDialog, IDCANCEL);
    while (pick.wait_for(10ms) != std::future_status::ready) PumpMessages();
    EXPECT_EQ(pick.get().status, FolderPick::Status::Cancelled);
    EXPECT_TRUE(::IsWindowEnabled(hOwner));
    ::DestroyWindow(hOwner);
}

// A quit while the picker is open closes it from another thread.
TEST_F(WindowsFolderPicker, CancelFolderPickersClosesAnOpenPicker) {
    std::shared_future<FolderPick> pick = Pick(nullptr, m_folder.wstring());
    ASSERT_NE(WaitForOwnWindow(m_title), nullptr);
    platform::CancelFolderPickers();
    ASSERT_EQ(pick.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(pick.get().status, FolderPick::Status::Cancelled);
}

// Where no dialog can be made at all (Wine without a display), the picker says it is unavailable,
// so that the installer falls back to its own dialog rather than taking it as a cancel.
TEST(WindowsFolderPickerWithoutDisplay, AnswersUnavailableWithAReason) {
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr ||
        ::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) != 0)
        GTEST_SKIP() << "a display is there";
    const FolderPick pick = platform::PickFolder(nullptr, L"Ordner", L"");
    EXPECT_EQ(pick.status, FolderPick::Status::Unavailable);
    EXPECT_FALSE(pick.reason.empty());
}
