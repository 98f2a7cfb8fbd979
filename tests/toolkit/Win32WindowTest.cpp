// Real Win32 windows (under Wine: on an X display, which scripts/test-windows.sh starts): the
// toolkit's windows shown by the Win32 backend, read back from the real screen, driven by real
// input through SendInput, with dialogs, timers, the wake-up and the clipboard.
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "ToolkitFixture.h"
#include "toolkit/DesktopBackend.h"
#include "toolkit/Display.h"
#include "toolkit/NativeWindow.h"
#include "toolkit/UiScale.h"
#include "win32/RealDesktop.h"

namespace toolkittest {
namespace {

using realdesktop::ScreenPixel;

// Waits for what the screen or another process shows (they follow the UI thread on their own).
bool Eventually(const std::function<bool()>& condition) {
    // A hang guard, not a time target: a program's first window under Wine in a fresh prefix
    // can take ten seconds and more to appear.
    for (int i = 0; i < 1200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

void Click(int x, int y) {
    realdesktop::MoveMouse(x, y);
    realdesktop::PressLeft();
    realdesktop::ReleaseLeft();
}

class CWin32WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!realdesktop::HasDisplay()) GTEST_SKIP() << "Wine has no X display here";
        toolkit::CTestDriver::COptions options;
        options.bHeadless = false;
        options.bManualClock = false;
        m_pDriver = std::make_unique<toolkit::CTestDriver>(options);
    }
    void TearDown() override {
        if (!m_pDriver) return;
        m_pDriver->Call([&] { m_vecWindows.clear(); });
        m_pDriver->Stop();
        EXPECT_FALSE(m_pDriver->TimedOut());
    }

    // A window of the layout at x, y, made on the UI thread.
    CRecordingWindow* Open(const std::wstring& strClass, const std::wstring& strLayout, int x, int y, int cx,
                           int cy, HWND hOwner = nullptr) {
        return m_pDriver->Call([&] {
            auto window = std::make_unique<CRecordingWindow>(strClass, strLayout);
            window->Create(hOwner, strClass.c_str(), WS_POPUP | WS_VISIBLE, 0, x, y, cx, cy);
            m_vecWindows.push_back(std::move(window));
            return m_vecWindows.back().get();
        });
    }

    void* Native(CRecordingWindow* window) {
        return m_pDriver->Call([&] { return toolkit::PlatformWindowHandle(window->GetHWND()); });
    }

    std::unique_ptr<toolkit::CTestDriver> m_pDriver;
    std::vector<std::unique_ptr<CRecordingWindow>> m_vecWindows;  // UI thread
};

constexpr const wchar_t* kGreenWithButton =
    LR"(<Window size="300,200" roundcorner="16,16">
  <VerticalLayout bkcolor="#FF00FF00">
    <Button name="btn" float="true" pos="20,60,120,100" bkcolor="#FF0000FF" text="Go"/>
  </VerticalLayout></Window>)";

// The background drags the window, as the installer's caption areas do.
LRESULT CaptionOutsideButtons(CRecordingWindow* window, UINT uMsg, LPARAM lParam, bool& handled) {
    if (uMsg != WM_NCHITTEST) return 0;
    handled = true;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(window->GetHWND(), &pt);
    CControlUI* control = window->m_pm.FindControl(pt);
    const bool button = control != nullptr && std::wstring(control->GetClass()) == L"ButtonUI";
    return button ? HTCLIENT : HTCAPTION;
}

TEST_F(CWin32WindowTest, ShowsPaintsTakesARealClickAndDragsByTheBackground) {
    ASSERT_TRUE(m_pDriver->Start(nullptr));
    EXPECT_EQ(m_pDriver->Call([] { return toolkit::DisplayName(); }), "win32");
    CRecordingWindow* window = Open(L"Real", kGreenWithButton, 100, 100, 300, 200);
    m_pDriver->Call([&] {
        window->m_fnHandler = [window](UINT uMsg, WPARAM, LPARAM lParam, bool& handled) {
            return CaptionOutsideButtons(window, uMsg, lParam, handled);
        };
        ::SetWindowTextW(window->GetHWND(), L"Vantorel \u00DCbung");
        // Rounded as the installer's windows are (WindowImplBase does this from the skin).
        HRGN region = ::CreateRoundRectRgn(0, 0, 301, 201, 16, 16);
        ::SetWindowRgn(window->GetHWND(), region, TRUE);
        ::DeleteObject(region);
    });

    // A real layered popup, titled for the taskbar.
    void* native = Native(window);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(realdesktop::IsLayeredPopup(native));
    EXPECT_EQ(realdesktop::TitleOf(native), L"Vantorel \u00DCbung");
    const realdesktop::NativeRect placed = realdesktop::WindowRect(native);
    EXPECT_EQ(placed.left, 100);
    EXPECT_EQ(placed.top, 100);
    EXPECT_EQ(placed.right, 400);
    EXPECT_EQ(placed.bottom, 300);

    // The screen shows it where it was put, in its colours, cut at the rounded corners.
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(100 + 250, 100 + 150) == 0x00FF00; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(100 + 30, 100 + 70) == 0x0000FF; }));
    // (The round shape came after the first picture.)
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(100, 100) != 0x00FF00; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(399, 299) != 0x00FF00; }));
    EXPECT_EQ(ScreenPixel(100 + 150, 100), 0x00FF00u);  // the top edge between the corners
    // Per-pixel alpha reaches the screen: a pixel on the curve is partly window, partly desktop
    // (under Wine on Xvfb, without a compositor, Wine blends it over the black root itself).
    const std::uint32_t edge = ScreenPixel(102, 102);
    EXPECT_GT(edge & 0xFF00, 0u) << std::hex << edge;
    EXPECT_LT(edge & 0xFF00, 0xFF00u) << std::hex << edge;

    // The icon from a PNG, for the taskbar and Alt+Tab.
    EXPECT_FALSE(realdesktop::HasIcon(native));
    const testsupport::ScratchDir dir;
    WritePicture(dir.Path() / "icon.png", 32, 32, 0xFFFF8000);
    m_pDriver->Call(
        [&] { CNativeWindow::Find(window->GetHWND())->SetIcon((dir.Path() / "icon.png").string()); });
    EXPECT_TRUE(realdesktop::HasIcon(native));

    // A real click on the button.
    Click(100 + 70, 100 + 80);
    EXPECT_TRUE(
        m_pDriver->WaitUntil([&] { return window->Senders(L"click") == std::vector<std::wstring>{L"btn"}; }));

    // A real drag on the background, step by step; each step settles before the next.
    realdesktop::MoveMouse(100 + 200, 100 + 20);
    realdesktop::PressLeft();
    ASSERT_TRUE(m_pDriver->WaitUntil([] { return CMessageQueue::Get().Router().IsDragging(); }));
    for (int step = 1; step <= 5; ++step) {
        realdesktop::MoveMouse(100 + 200 + 12 * step, 100 + 20 + 10 * step);
        EXPECT_TRUE(m_pDriver->WaitUntil([&] {
            RECT rc;
            ::GetWindowRect(window->GetHWND(), &rc);
            return rc.left == 100 + 12 * step && rc.top == 100 + 10 * step;
        })) << step;
    }
    realdesktop::ReleaseLeft();
    EXPECT_TRUE(m_pDriver->WaitUntil([] { return !CMessageQueue::Get().Router().IsDragging(); }));
    const realdesktop::NativeRect moved = realdesktop::WindowRect(native);
    EXPECT_EQ(moved.left, 160);
    EXPECT_EQ(moved.top, 150);

    // The screen shows the window at its new place, and no longer at the old one.
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(160 + 290, 150 + 190) == 0x00FF00; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(100 + 5, 100 + 30) != 0x00FF00; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(160 + 30, 150 + 70) == 0x0000FF; }));
}

TEST_F(CWin32WindowTest, ModalDialogRunsOverItsOwnerWhichTakesNoInputMeanwhile) {
    ASSERT_TRUE(m_pDriver->Start(nullptr));
    CRecordingWindow* owner = Open(L"Owner", kGreenWithButton, 50, 50, 300, 200);
    int modalResult = -1;          // UI thread
    bool modalReturned = false;    // UI thread
    void* dialogNative = nullptr;  // UI thread
    m_pDriver->Call([&] {
        owner->m_fnNotify = [&](TNotifyUI& msg) {
            if (msg.sType != L"click" || msg.pSender->GetName() != L"btn") return;
            CRecordingWindow dialog(L"Dialog",
                                    LR"(<Window size="120,80">
              <VerticalLayout bkcolor="#FFFF0000">
                <Button name="yes" float="true" pos="10,10,110,70" bkcolor="#FFFFFF00"/>
              </VerticalLayout></Window>)");
            dialog.m_fnNotify = [&dialog](TNotifyUI& note) {
                if (note.sType == L"click" && note.pSender->GetName() == L"yes") dialog.Close(7);
            };
            dialog.Create(owner->GetHWND(), L"Dialog", WS_POPUP | WS_VISIBLE, 0, 450, 100, 120, 80);
            dialogNative = toolkit::PlatformWindowHandle(dialog.GetHWND());
            modalResult = static_cast<int>(dialog.ShowModal());
            modalReturned = true;
        };
    });

    EXPECT_TRUE(Eventually([&] { return ScreenPixel(50 + 30, 50 + 70) == 0x0000FF; }));
    Click(50 + 70, 50 + 80);  // the modal loop now runs inside this click
    ASSERT_TRUE(Eventually([&] { return ScreenPixel(450 + 60, 100 + 40) == 0xFFFF00; }));
    void* ownerNative = Native(owner);
    ASSERT_NE(m_pDriver->Call([&] { return dialogNative; }), nullptr);
    // Tied to its owner natively: above it and without a taskbar button of its own.
    EXPECT_EQ(realdesktop::OwnerOf(dialogNative), ownerNative);
    EXPECT_FALSE(realdesktop::HasTaskbarButton(dialogNative));
    EXPECT_TRUE(realdesktop::HasTaskbarButton(ownerNative));
    m_pDriver->Call([&] {
        EXPECT_FALSE(modalReturned);
        EXPECT_FALSE(::IsWindowEnabled(owner->GetHWND()));
        owner->m_vecNotes.clear();
    });

    // A real click on the owner's button is dropped while the dialog is up.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // not a double click
    Click(50 + 70, 50 + 80);
    ASSERT_TRUE(m_pDriver->WaitIdle());
    EXPECT_TRUE(m_pDriver->Call([&] { return owner->Senders(L"click"); }).empty());

    // The dialog's own button ends the loop with its code; the owner takes input again.
    Click(450 + 60, 100 + 40);
    EXPECT_TRUE(m_pDriver->WaitUntil([&] { return modalReturned; }));
    EXPECT_EQ(m_pDriver->Call([&] { return modalResult; }), 7);
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(450 + 60, 100 + 40) != 0xFFFF00; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    m_pDriver->Call([&] { owner->m_fnNotify = nullptr; });
    Click(50 + 70, 50 + 80);
    EXPECT_TRUE(m_pDriver->WaitUntil([&] { return owner->Senders(L"click").size() == 1; }));
}

TEST_F(CWin32WindowTest, TimersFireOnTheRealClockAndTypedCharactersBeyondUtf16UnitsArriveWhole) {
    ASSERT_TRUE(m_pDriver->Start(nullptr));
    CRecordingWindow* window = Open(L"Typing",
                                    LR"(<Window size="300,120">
      <VerticalLayout bkcolor="#FFFFFFFF">
        <Edit name="edit" float="true" pos="20,40,280,80"/>
      </VerticalLayout></Window>)",
                                    200, 200, 300, 120);
    int ticks = 0;  // UI thread
    m_pDriver->Call([&] {
        window->m_fnHandler = [&](UINT uMsg, WPARAM wParam, LPARAM, bool&) -> LRESULT {
            if (uMsg == WM_TIMER && wParam == 5) ++ticks;
            return 0;
        };
        ::SetTimer(window->GetHWND(), 5, 20, nullptr);
    });
    EXPECT_TRUE(m_pDriver->WaitUntil([&] { return ticks >= 3; }));

    Click(200 + 150, 200 + 60);
    ASSERT_TRUE(m_pDriver->WaitUntil([&] {
        return toolkit::CTestDriver::ControlOf(window->GetHWND(), L"edit") != nullptr &&
               m_pDriver->GetFocusedControl(L"Typing") == std::optional<std::wstring>(L"edit");
    }));
    // U+1F600 comes as two WM_CHARs, its surrogate halves.
    const std::wstring text = L"a\u00E9\U0001F600z";
    realdesktop::TypeText(text);
    EXPECT_TRUE(m_pDriver->WaitUntil(
        [&] { return toolkit::CTestDriver::ControlOf(window->GetHWND(), L"edit")->GetText() == text; }));
}

TEST_F(CWin32WindowTest, ClipboardCarriesUnicodeTextBothWays) {
    ASSERT_TRUE(m_pDriver->Start(nullptr));
    const std::wstring out = L"Gr\u00FC\u00DFe \u4E2D\u6587 \U0001F600 end";
    m_pDriver->SetClipboardText(out);
    EXPECT_EQ(realdesktop::ReadClipboard(), out);

    const std::wstring in = L"\U0001F680 from another program";
    ASSERT_TRUE(realdesktop::WriteClipboard(in));
    EXPECT_EQ(m_pDriver->Call([] { return CMessageQueue::Get().Backend().GetClipboardText(); }), in);
}

// Wake ends a wait from another thread, whether it comes before the wait or during it.
TEST(Win32Backend, WakeFromAnotherThreadEndsAWait) {
    if (!realdesktop::HasDisplay()) GTEST_SKIP() << "Wine has no X display here";
    std::unique_ptr<IBackend> backend = CreateDesktopBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_STREQ(backend->Name(), "win32");
    EXPECT_GE(backend->DesktopScale(), 1.0);
    RECT monitor{};
    RECT work{};
    backend->GetScreen(nullptr, monitor, work);
    EXPECT_GT(monitor.right - monitor.left, 0);
    EXPECT_LE(monitor.left, work.left);
    EXPECT_GE(monitor.bottom, work.bottom);

    backend->Wake();
    backend->WaitForEvents(-1);  // returns at once: the wake-up was already there

    std::promise<void> waiting;
    auto waiter = std::async(std::launch::async, [&] {
        waiting.set_value();
        backend->WaitForEvents(-1);
    });
    waiting.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // most likely inside the wait by now
    backend->Wake();
    // A hang guard, not a time target.
    EXPECT_EQ(waiter.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

// On a desktop set to 144 DPI the windows come out at scale 1.5: half as big again on the real
// screen, and a real click lands on the control at its layout place. Windows reads the DPI when
// a process starts, so the windows are made in a child of this program.
TEST_F(CWin32WindowTest, WindowsTakeTheScaleOfTheDesktopDpi) {
    if (std::getenv("MOVELO_DPI_CHILD") == nullptr) {
        m_pDriver.reset();
        const int before = realdesktop::SetUserDpi(144);
        const int code = realdesktop::RunThisProgram(
            L"--gtest_filter=CWin32WindowTest.WindowsTakeTheScaleOfTheDesktopDpi", L"MOVELO_DPI_CHILD", L"1");
        realdesktop::SetUserDpi(before);
        EXPECT_EQ(code, 0) << "the child's failures are printed above";
        return;
    }
    ASSERT_TRUE(m_pDriver->Start(nullptr));
    EXPECT_EQ(m_pDriver->Call([] { return toolkit::CurrentScale(); }), 1.5);
    CRecordingWindow* window = Open(L"Scaled", kGreenWithButton, 100, 100, 300, 200);
    const realdesktop::NativeRect rc = realdesktop::WindowRect(Native(window));
    EXPECT_EQ(rc.left, 150);
    EXPECT_EQ(rc.top, 150);
    EXPECT_EQ(rc.right - rc.left, 450);
    EXPECT_EQ(rc.bottom - rc.top, 300);
    // The button (layout 20..120 x 60..100 in the window) covers screen 180..330 x 240..300.
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(150 + 40, 150 + 100) == 0x0000FF; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(150 + 400, 150 + 250) == 0x00FF00; }));
    Click(150 + 170, 150 + 140);
    EXPECT_TRUE(
        m_pDriver->WaitUntil([&] { return window->Senders(L"click") == std::vector<std::wstring>{L"btn"}; }));
}

}  // namespace
}  // namespace toolkittest
