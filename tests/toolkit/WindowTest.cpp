// Windows in the Windows model: creation and closing messages, timers, posted messages from
// several threads, modal loops, geometry and the screen's work area, system commands, dragging
// by the caption, Alt+F4, synchronous repaint, and the dialog base WindowImplBase.
#include <thread>

#include "ToolkitFixture.h"

namespace toolkittest {
namespace {

// The caption label spans 120..300 x 0..30, inside the top 30 rows that the drag test treats as
// caption; the button at 10..110 x 10..40 also reaches into those rows, but the hit test excludes
// it by class.
const wchar_t* kPlain =
    LR"(<Window size="300,200"><VerticalLayout name="root" bkcolor="#FF336699">
    <Button name="btn" float="true" pos="10,10,110,40" text="Go"/>
    <Label name="caption" float="true" pos="120,0,300,30" text="Title"/>
  </VerticalLayout></Window>)";

// Keeps the messages whose kind is listed, in their original order and with repeats. For example,
// {WM_CREATE, WM_PAINT, WM_SIZE, WM_SIZE} filtered by {WM_CREATE, WM_SIZE} gives {WM_CREATE,
// WM_SIZE, WM_SIZE}.
std::vector<UINT> Only(const std::vector<UINT>& messages, std::initializer_list<UINT> kinds) {
    std::vector<UINT> kept;
    for (UINT m : messages) {
        if (std::find(kinds.begin(), kinds.end(), m) != kinds.end()) kept.push_back(m);
    }
    return kept;
}

TEST_F(CToolkitTest, CreationAndClosingFollowTheWindowsOrder) {
    CRecordingWindow* window = Open(L"Plain", kPlain);
    ASSERT_NE(window, nullptr);
    HWND hWnd = window->GetHWND();
    Ui([&] {
        // No WM_CLOSE or WM_DESTROY may appear yet; unrelated creation traffic such as painting is
        // filtered out so that only the order of these kinds is compared.
        EXPECT_EQ(Only(window->m_vecMessages, {WM_CREATE, WM_SIZE, WM_CLOSE, WM_DESTROY}),
                  (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_SIZE}));  // the layout's size, then creation's
        EXPECT_TRUE(::IsWindowVisible(hWnd));
        EXPECT_NE(::GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE, 0);
        window->Close(5);
        // The handle must still be valid right after Close, so destruction has to wait until the
        // posted WM_CLOSE is dispatched.
        EXPECT_TRUE(::IsWindow(hWnd)) << "Close only posts WM_CLOSE";
    });
    // Draining the queue is what delivers the posted WM_CLOSE; without it the window would still
    // exist at the next checks.
    ASSERT_TRUE(m_driver.WaitIdle());
    Ui([&] {
        EXPECT_FALSE(::IsWindow(hWnd));
        // After destruction the wrapper no longer holds the stale handle.
        EXPECT_EQ(window->GetHWND(), nullptr);
        EXPECT_EQ(Only(window->m_vecMessages, {WM_CLOSE, WM_DESTROY, WM_NCDESTROY}),
                  (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
        // Posting to a destroyed handle fails, so stale handles cannot deliver messages.
        EXPECT_FALSE(::PostMessageW(hWnd, WM_USER, 0, 0));
    });
    EXPECT_EQ(m_driver.FindWindow(L"Plain"), nullptr);
}

TEST_F(CToolkitTest, WindowInitIsNotifiedOnceAfterTheLayoutIsAttached) {
    CRecordingWindow* window = Open(L"Plain", kPlain);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(m_driver.WaitIdle());
    // Exactly one windowinit, sent by the root control, once the queue has gone idle after
    // opening.
    EXPECT_EQ(Ui([&] { return window->Senders(L"windowinit"); }), (std::vector<std::wstring>{L"root"}));
}

// Trace with the manual clock starting at start: timer 2 fires at +500 and kills itself; timer 1
// fires at +1000 and +2000; timer 3 is killed before it is due, so it never fires. At +999 only
// the +500 firing has happened.
TEST_F(CToolkitTest, TimersFireByTheClockInDueOrderUntilKilled) {
    CRecordingWindow* window = Open(L"Plain", kPlain);
    ASSERT_NE(window, nullptr);
    std::vector<std::pair<std::int64_t, WPARAM>> fired;  // UI thread
    Ui([&] {
        window->m_fnHandler = [&](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
            if (uMsg != WM_TIMER) return 0;
            handled = true;
            fired.emplace_back(CMessageQueue::Get().Now(), wParam);
            if (wParam == 2) ::KillTimer(window->GetHWND(), 2);  // a one-shot timer
            return 0;
        };
        ::SetTimer(window->GetHWND(), 1, 1000, nullptr);
        ::SetTimer(window->GetHWND(), 2, 500, nullptr);
        ::SetTimer(window->GetHWND(), 3, 1500, nullptr);
        // KillTimer succeeds once and then reports that no such timer exists, so killing twice is
        // harmless but detectable.
        EXPECT_TRUE(::KillTimer(window->GetHWND(), 3));
        EXPECT_FALSE(::KillTimer(window->GetHWND(), 3));
    });
    // The manual clock does not move between SetTimer and this read, so start is the base from
    // which every due time is counted.
    const std::int64_t start = Ui([] { return CMessageQueue::Get().Now(); });
    m_driver.AdvanceTime(999);
    EXPECT_EQ(Ui([&] { return fired.size(); }), 1u);
    // 999 + 1601 = 2600, which passes timer 1's due times at 1000 and 2000 but stops short of
    // 3000.
    m_driver.AdvanceTime(1601);  // to 2600
    Ui([&] {
        ASSERT_EQ(fired.size(), 3u);
        EXPECT_EQ(fired[0], std::make_pair(start + 500, WPARAM{2}));
        EXPECT_EQ(fired[1], std::make_pair(start + 1000, WPARAM{1}));
        EXPECT_EQ(fired[2], std::make_pair(start + 2000, WPARAM{1}));
        // Setting an existing timer restarts its period.
        ::SetTimer(window->GetHWND(), 1, 100, nullptr);
        // Timer 1 was reset at 2600 with period 100, so the next 250 ms reach 2700 and 2800 but
        // not 2900, which gives two firings.
        fired.clear();
    });
    m_driver.AdvanceTime(250);
    EXPECT_EQ(Ui([&] { return fired.size(); }), 2u);
    // After the window is destroyed, no timer is left anywhere, so NextTimerDue reports -1 and
    // advancing the clock fires nothing.
    Ui([&] { ::DestroyWindow(window->GetHWND()); });  // a window's timers end with it
    m_driver.AdvanceTime(1000);
    EXPECT_EQ(Ui([&] { return fired.size(); }), 2u);
    EXPECT_EQ(Ui([] { return CMessageQueue::Get().NextTimerDue(); }), -1);
}

// With bManualClock false, timers follow the real clock, so the 20 ms timer needs only real
// waiting to tick three times. ticks is atomic because the UI thread increments it while WaitUntil
// reads it from the test thread.
TEST(ToolkitRealClock, TimersFireInRealTime) {
    toolkit::CTestDriver::COptions options;
    options.bManualClock = false;
    toolkit::CTestDriver driver(options);
    std::unique_ptr<CRecordingWindow> window;
    std::atomic<int> ticks{0};
    ASSERT_TRUE(driver.Start([&] {
        window = std::make_unique<CRecordingWindow>(L"Real", kPlain);
        window->Create(nullptr, L"Real", WS_POPUP, 0, 0, 0, 10, 10);
        window->m_fnHandler = [&](UINT uMsg, WPARAM, LPARAM, bool& handled) -> LRESULT {
            if (uMsg == WM_TIMER) {
                handled = true;
                ++ticks;
            }
            return 0;
        };
        ::SetTimer(window->GetHWND(), 9, 20, nullptr);
    }));
    EXPECT_TRUE(driver.WaitUntil([&] { return ticks.load() >= 3; }));
    // The window is destroyed on the UI thread before the driver stops, so its handle never
    // outlives the loop that owns it.
    driver.Call([&] { window.reset(); });
    driver.Stop();
}

// Each of four threads posts 500 messages, with wParam as its index 0..3 and lParam as a sequence
// number. The handler files each lParam under its thread, so the check is per-thread order,
// whatever way the threads interleave.
TEST_F(CToolkitTest, MessagesPostedFromSeveralThreadsArriveInTheOrderEachThreadPosted) {
    CRecordingWindow* window = Open(L"Plain", kPlain);
    ASSERT_NE(window, nullptr);
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::vector<LPARAM>> received(kThreads);  // UI thread
    Ui([&] {
        window->m_fnHandler = [&](UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) -> LRESULT {
            if (uMsg != WM_USER + 7) return 0;
            handled = true;
            received[wParam].push_back(lParam);
            return 0;
        };
    });
    HWND hWnd = window->GetHWND();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([hWnd, t] {
            for (int i = 0; i < kEach; ++i) EXPECT_TRUE(::PostMessageW(hWnd, WM_USER + 7, t, i));
        });
    }
    // All threads are joined before WaitIdle, so every post is already queued when idleness is
    // checked; otherwise the queue could look idle while a thread is still posting.
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(m_driver.WaitIdle());
    Ui([&] {
        for (int t = 0; t < kThreads; ++t) {
            ASSERT_EQ(received[t].size(), static_cast<std::size_t>(kEach)) << t;
            for (int i = 0; i < kEach; ++i) EXPECT_EQ(received[t][i], i);
        }
    });
}

// A dialog for modal tests: closes itself with its button's code.
class CModalDialog : public WindowImplBase {
public:
    // This class name is what FindWindow and the driver use to locate the dialog.
    LPCTSTR GetWindowClassName() const override { return L"ModalDialog"; }
    std::wstring GetSkinFile() override { return L"modal.xml"; }
    // The yes button closes with code 7, and the click is then passed on to the base class, which
    // answers the caption buttons in the tests below.
    void OnClick(TNotifyUI& msg) override {
        if (msg.pSender->GetName() == L"yes") Close(7);
        WindowImplBase::OnClick(msg);
    }
};

// SetUp writes modal.xml into the test directory, opens the owner at 100,100, and installs a
// notify handler. Clicking the owner's btn then runs the dialog's modal loop nested inside that
// click; ShowModal returns only when the dialog ends, and only then are the result fields written.
class CModalTest : public CToolkitTest {
protected:
    void SetUp() override {
        CToolkitTest::SetUp();
        // A 200x100 dialog whose top 30 rows are the caption, with rounded corners; maxbtn and
        // restorebtn share one place, and restorebtn starts hidden.
        testsupport::WriteFile(m_dir / "modal.xml",
                               R"(<Window size="200,100" caption="0,0,0,30" roundcorner="10,10">
          <VerticalLayout bkcolor="#FFEEEEEE">
            <Button name="yes" float="true" pos="10,50,60,80" text="Yes"/>
            <Button name="closebtn" float="true" pos="170,0,200,30"/>
            <Button name="minbtn" float="true" pos="110,0,140,30"/>
            <Button name="maxbtn" float="true" pos="140,0,170,30"/>
            <Button name="restorebtn" float="true" pos="140,0,170,30" visible="false"/>
          </VerticalLayout></Window>)");
        m_pOwner = Open(L"Owner", kPlain, 100, 100);
        ASSERT_NE(m_pOwner, nullptr);
        // The owner's button opens the dialog modally and records what ShowModal answers.
        Ui([&] {
            m_pOwner->m_fnNotify = [this](TNotifyUI& msg) {
                if (msg.sType != L"click" || msg.pSender->GetName() != L"btn") return;
                CModalDialog dialog;
                // Although 454x242 is asked for here, the test below expects a width of 200, which
                // is the layout's size.
                dialog.Create(m_pOwner->GetHWND(), L"Modal", WS_POPUP | WS_VISIBLE, 0, 0, 0, 454, 242);
                dialog.CenterWindow();
                m_nModalResult = static_cast<int>(dialog.ShowModal());
                m_bModalReturned = true;
            };
        });
    }
    CRecordingWindow* m_pOwner = nullptr;
    int m_nModalResult = -1;        // UI thread
    bool m_bModalReturned = false;  // UI thread
};

TEST_F(CModalTest, ModalLoopBlocksTheOwnerAndReturnsTheCloseCode) {
    // The click returns while ShowModal is still running, so m_bModalReturned must still be false.
    ASSERT_TRUE(m_driver.Click(L"Owner", L"btn"));  // the modal loop now runs inside this click
    EXPECT_FALSE(Ui([&] { return m_bModalReturned; }));
    ASSERT_NE(m_driver.FindWindow(L"ModalDialog"), nullptr);
    Ui([&] {
        EXPECT_FALSE(::IsWindowEnabled(m_pOwner->GetHWND()));
        RECT owner;
        RECT dialog;
        ::GetWindowRect(m_pOwner->GetHWND(), &owner);
        ::GetWindowRect(::FindWindowW(L"ModalDialog", nullptr), &dialog);
        EXPECT_EQ(dialog.right - dialog.left, 200);  // the layout's size
        // Centred over the owner: the 300x200 owner sits at 100,100, so the dialog goes to 100 +
        // 50 = 150 on both axes.
        EXPECT_EQ(dialog.left, owner.left + (300 - 200) / 2);
        EXPECT_EQ(dialog.top, owner.top + (200 - 100) / 2);
        m_pOwner->m_vecNotes.clear();
    });
    // Input to the owner is dropped while the dialog is up; the owner's timers still run.
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.Click(L"Owner", L"btn"));
    // The owner stays disabled while the dialog is up, so this click produces no notification.
    EXPECT_TRUE(Ui([&] { return m_pOwner->Senders(L"click"); }).empty());
    bool ticked = false;
    Ui([&] {
        // handled is left false, so the timer message still gets its default processing after it
        // is noted.
        m_pOwner->m_fnHandler = [&](UINT uMsg, WPARAM, LPARAM, bool&) -> LRESULT {
            if (uMsg == WM_TIMER) ticked = true;
            return 0;
        };
        ::SetTimer(m_pOwner->GetHWND(), 1, 10, nullptr);
    });
    // A 10 ms timer with 20 ms of clock gives at least one tick, which shows the nested loop still
    // dispatches the owner's timers.
    m_driver.AdvanceTime(20);
    EXPECT_TRUE(Ui([&] { return ticked; }));

    // Yes ends the dialog with 7; the owner is enabled again and active before ShowModal returns.
    ASSERT_TRUE(m_driver.Click(L"ModalDialog", L"yes"));
    Ui([&] {
        EXPECT_TRUE(m_bModalReturned);
        EXPECT_EQ(m_nModalResult, 7);
        EXPECT_TRUE(::IsWindowEnabled(m_pOwner->GetHWND()));
        EXPECT_EQ(::GetActiveWindow(), m_pOwner->GetHWND());
    });
    EXPECT_EQ(m_driver.FindWindow(L"ModalDialog"), nullptr);
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.Click(L"Owner", L"caption"));  // the owner takes input again
    EXPECT_EQ(Ui([&] { return m_pOwner->Senders(L"click"); }), (std::vector<std::wstring>{L"caption"}));
}

// A quit posted inside the modal loop ends that loop, and ShowModal returns. The quit is then seen
// exactly once by the outer loop, with exit code 3, and the owner is enabled again.
TEST_F(CModalTest, QuitDuringAModalLoopEndsItAndReachesTheOuterLoop) {
    ASSERT_TRUE(m_driver.Click(L"Owner", L"btn"));
    ASSERT_NE(m_driver.FindWindow(L"ModalDialog"), nullptr);
    Ui([] { ::PostQuitMessage(3); });
    ASSERT_TRUE(m_driver.WaitIdle());
    EXPECT_TRUE(Ui([&] { return m_bModalReturned; }));
    EXPECT_EQ(m_driver.QuitCount(), 1);
    EXPECT_EQ(m_driver.LastExitCode(), 3);
    Ui([&] { EXPECT_TRUE(::IsWindowEnabled(m_pOwner->GetHWND())); });
}

// The base class maximises to the 1920x1040 work area and swaps maxbtn for restorebtn. The
// driver's pixel read finds the corner painted like the inside, but the screenshot is clipped by
// the rounded corners, so pixel 0,0 is 0. Restore brings back the width of 200, minbtn makes the
// window iconic, and closebtn ends ShowModal with IDOK.
TEST_F(CModalTest, DialogBaseAnswersItsCaptionButtonsAndKeepsRoundCorners) {
    ASSERT_TRUE(m_driver.Click(L"Owner", L"btn"));
    const std::wstring dialog = L"ModalDialog";
    ASSERT_TRUE(m_driver.Click(dialog, L"maxbtn"));
    Ui([&] {
        HWND hWnd = ::FindWindowW(dialog.c_str(), nullptr);
        EXPECT_TRUE(::IsZoomed(hWnd));
        RECT rc;
        ::GetWindowRect(hWnd, &rc);
        EXPECT_EQ(rc, (RECT{0, 0, 1920, 1040}));  // the headless screen's work area
    });
    EXPECT_EQ(m_driver.IsVisible(dialog, L"maxbtn"), false);
    EXPECT_EQ(m_driver.IsVisible(dialog, L"restorebtn"), true);
    EXPECT_EQ(m_driver.PixelAt(dialog, 0, 0), m_driver.PixelAt(dialog, 5, 5));  // drawn everywhere...
    const std::string png = (m_dir / "max.png").string();
    ASSERT_TRUE(m_driver.Screenshot(dialog, png));  // ...but cut at the corners
    auto shot = toolkit::LoadPng(png);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Width(), 1920);
    EXPECT_EQ(shot->PixelAt(0, 0), 0u);

    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.Click(dialog, L"restorebtn"));
    EXPECT_EQ(m_driver.IsVisible(dialog, L"maxbtn"), true);
    EXPECT_EQ(m_driver.IsVisible(dialog, L"restorebtn"), false);
    const auto restored = m_driver.GetWindowRect(dialog);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->right - restored->left, 200);

    ASSERT_TRUE(m_driver.Click(dialog, L"minbtn"));
    Ui([&] { EXPECT_TRUE(::IsIconic(::FindWindowW(dialog.c_str(), nullptr))); });
    Ui([&] { ::ShowWindow(::FindWindowW(dialog.c_str(), nullptr), SW_RESTORE); });
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.Click(dialog, L"closebtn"));
    EXPECT_TRUE(Ui([&] { return m_bModalReturned; }));
    EXPECT_EQ(Ui([&] { return m_nModalResult; }), static_cast<int>(IDOK));
}

// The window is moved to 40,50 with its 300x200 size kept, so its rectangle is 40,50,340,250; the
// client rectangle is the same size, so it has no frame. The screen point 45,60 maps to client
// 5,10.
TEST_F(CToolkitTest, GeometryScreenConversionAndWorkArea) {
    CRecordingWindow* window = Open(L"Plain", kPlain, 100, 100);
    ASSERT_NE(window, nullptr);
    // The monitor is 1280x800, and its top 30 rows are left out of the work area.
    m_driver.SetScreen(RECT{0, 0, 1280, 800}, RECT{0, 30, 1280, 800});
    Ui([&] {
        HWND hWnd = window->GetHWND();
        EXPECT_TRUE(::SetWindowPos(hWnd, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        RECT rc;
        ::GetWindowRect(hWnd, &rc);
        EXPECT_EQ(rc, (RECT{40, 50, 340, 250}));
        ::GetClientRect(hWnd, &rc);
        EXPECT_EQ(rc, (RECT{0, 0, 300, 200}));
        POINT pt{45, 60};
        ::ScreenToClient(hWnd, &pt);
        EXPECT_EQ(pt, (POINT{5, 10}));
        ::ClientToScreen(hWnd, &pt);
        EXPECT_EQ(pt, (POINT{45, 60}));
        window->m_vecMessages.clear();
        EXPECT_TRUE(::SetWindowPos(hWnd, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER));
        // Resizing with SWP_NOMOVE sends WM_SIZE but not WM_MOVE.
        EXPECT_EQ(Only(window->m_vecMessages, {WM_SIZE, WM_MOVE}), (std::vector<UINT>{WM_SIZE}));
        // The root's position is read only after the layout is updated explicitly.
        window->m_pm.UpdateLayout();
        EXPECT_EQ(window->Find(L"root")->GetPos(), (RECT{0, 0, 320, 240}));

        MONITORINFO info;
        ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &info));
        EXPECT_EQ(info.rcMonitor, (RECT{0, 0, 1280, 800}));
        EXPECT_EQ(info.rcWork, (RECT{0, 30, 1280, 800}));
        // With no window and MONITOR_DEFAULTTONULL, no monitor is returned.
        EXPECT_EQ(::MonitorFromWindow(nullptr, MONITOR_DEFAULTTONULL), nullptr);
        window->CenterWindow();  // no owner: the work area's middle
        ::GetWindowRect(hWnd, &rc);
        // Centring in the work area: left is (1280 - 320) / 2 = 480, and top is 30 + (770 - 240) /
        // 2 = 295.
        EXPECT_EQ(rc, (RECT{480, 30 + (770 - 240) / 2, 800, 30 + (770 - 240) / 2 + 240}));
    });
}

// The handler answers WM_GETMINMAXINFO with a position of 10,20 and a size of 500,400, so
// maximising gives 10,20,510,420. Restoring brings back 100,100,400,300. While the window is
// minimised, invalidation produces no WM_PAINT; the repaint comes after the next restore.
TEST_F(CToolkitTest, SystemCommandsMinimiseMaximiseAndRestore) {
    CRecordingWindow* window = Open(L"Plain", kPlain, 100, 100);
    ASSERT_NE(window, nullptr);
    std::vector<WPARAM> sizes;  // UI thread
    Ui([&] {
        window->m_fnHandler = [&](UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) -> LRESULT {
            // WM_SIZE is recorded without being marked handled, so default processing still runs;
            // its wParam shows which kind of resize happened.
            if (uMsg == WM_SIZE) sizes.push_back(wParam);
            if (uMsg == WM_GETMINMAXINFO) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMaxPosition = POINT{10, 20};
                info->ptMaxSize = POINT{500, 400};
                handled = true;
            }
            return 0;
        };
        HWND hWnd = window->GetHWND();
        window->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        EXPECT_TRUE(::IsZoomed(hWnd));
        RECT rc;
        ::GetWindowRect(hWnd, &rc);
        EXPECT_EQ(rc, (RECT{10, 20, 510, 420}));
        window->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(::IsZoomed(hWnd));
        ::GetWindowRect(hWnd, &rc);
        EXPECT_EQ(rc, (RECT{100, 100, 400, 300}));
        window->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(::IsIconic(hWnd));
        // Being minimised shows in the style bits as WS_MINIMIZE, not only through IsIconic.
        EXPECT_NE(::GetWindowLongW(hWnd, GWL_STYLE) & WS_MINIMIZE, 0);
        window->m_vecMessages.clear();
        ::InvalidateRect(hWnd, nullptr, FALSE);
    });
    ASSERT_TRUE(m_driver.WaitIdle());
    Ui([&] {
        EXPECT_TRUE(Only(window->m_vecMessages, {WM_PAINT}).empty()) << "no painting while minimised";
        window->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(::IsIconic(window->GetHWND()));
        EXPECT_EQ(sizes, (std::vector<WPARAM>{SIZE_MAXIMIZED, SIZE_RESTORED, SIZE_MINIMIZED, SIZE_RESTORED}));
    });
    ASSERT_TRUE(m_driver.WaitIdle());
    EXPECT_FALSE(Ui([&] { return Only(window->m_vecMessages, {WM_PAINT}).empty(); }));
}

// Dragging inside the caption moves the window by the drag amount: 100 + 40 = 140 and 100 + 25 =
// 125. A drag below row 30 moves nothing. A drag from the button at 50,20 ends at 90,45, outside
// the button's 10..40 rows, so it neither moves the window nor clicks.
TEST_F(CToolkitTest, CaptionDragsTheWindowAndTheRestDoesNot) {
    CRecordingWindow* window = Open(L"Plain", kPlain, 100, 100);
    ASSERT_NE(window, nullptr);
    Ui([&] {
        // The top 30 rows are the caption, except over the button.
        window->m_fnHandler = [window](UINT uMsg, WPARAM, LPARAM lParam, bool& handled) -> LRESULT {
            if (uMsg != WM_NCHITTEST) return 0;
            handled = true;
            // lParam holds screen coordinates, which must be converted to client coordinates
            // before FindControl.
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(window->GetHWND(), &pt);
            // FindControl can return null where no control lies, and the check below then falls
            // through to HTCLIENT.
            CControlUI* control = window->m_pm.FindControl(pt);
            if (pt.y < 30 && control != nullptr && std::wstring(control->GetClass()) != L"ButtonUI")
                return HTCAPTION;
            return HTCLIENT;
        };
    });
    ASSERT_TRUE(m_driver.Drag(L"Plain", POINT{200, 10}, 40, 25));
    EXPECT_EQ(m_driver.GetWindowRect(L"Plain"), (RECT{140, 125, 440, 325}));
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.Drag(L"Plain", POINT{200, 100}, 40, 25));  // below the caption
    ASSERT_TRUE(m_driver.Drag(L"Plain", POINT{50, 20}, 40, 25));    // on the button
    EXPECT_EQ(m_driver.GetWindowRect(L"Plain"), (RECT{140, 125, 440, 325}));
    EXPECT_TRUE(Ui([&] { return window->Senders(L"click"); }).empty());
}

// Alt+F4 turns into WM_SYSKEYDOWN, then WM_SYSCOMMAND, then WM_CLOSE. The keeper survives because
// it handles WM_CLOSE itself, while the closer's WM_CLOSE gets default processing and the window
// is destroyed.
TEST_F(CToolkitTest, AltF4AsksTheWindowToClose) {
    CRecordingWindow* keeper = Open(L"Keeper", kPlain);
    CRecordingWindow* closer = Open(L"Closer", kPlain);
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(closer, nullptr);
    Ui([&] {
        keeper->m_fnHandler = [](UINT uMsg, WPARAM, LPARAM, bool& handled) -> LRESULT {
            // handled is true only for WM_CLOSE, so every other message still gets default
            // processing.
            handled = uMsg == WM_CLOSE;  // refuses to close
            return 0;
        };
    });
    ASSERT_TRUE(m_driver.PressKey(L"Keeper", VK_F4, CInputEvent::kAlt));
    ASSERT_TRUE(m_driver.PressKey(L"Closer", VK_F4, CInputEvent::kAlt));
    EXPECT_NE(m_driver.FindWindow(L"Keeper"), nullptr);
    EXPECT_EQ(m_driver.FindWindow(L"Closer"), nullptr);
    Ui([&] {
        EXPECT_EQ(Only(keeper->m_vecMessages, {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}),
                  (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}));
    });
}

// Changing the colour only invalidates, so the paint count does not change. RedrawWindow with
// RDW_UPDATENOW sends one WM_PAINT before it returns, after which the paint target's pixel at
// 150,150 holds the new colour 0xFFFF0000.
TEST_F(CToolkitTest, RedrawWindowPaintsBeforeItReturns) {
    CRecordingWindow* window = Open(L"Plain", kPlain);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(m_driver.WaitIdle());
    Ui([&] {
        const auto paints = Only(window->m_vecMessages, {WM_PAINT}).size();
        window->Find(L"root")->SetBkColor(0xFFFF0000);
        EXPECT_EQ(Only(window->m_vecMessages, {WM_PAINT}).size(), paints);
        ::RedrawWindow(window->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(Only(window->m_vecMessages, {WM_PAINT}).size(), paints + 1);
        EXPECT_EQ(window->m_pm.GetPaintDC()->Target()->PixelAt(150, 150), 0xFFFF0000u);
    });
}

}  // namespace
}  // namespace toolkittest
