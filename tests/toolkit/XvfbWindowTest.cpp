// A real window on a real X display (Xvfb, no window manager): SDL shows it, XTest moves the
// real pointer, a click on a button notifies, and a drag on the background moves the window on
// the screen. Skipped only when Xvfb is not installed.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ToolkitFixture.h"
#include "toolkit/Display.h"
#include "toolkit/UiScale.h"

// X11's headers define macros (None, Bool, True, ...) that clash with other headers: last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace toolkittest {
namespace {

bool Installed(const char* program) {
    const std::string path = "/usr/bin/" + std::string(program);
    return ::access(path.c_str(), X_OK) == 0;
}

// Xvfb on a display number it picks itself (-displayfd), stopped by the destructor.
class CXvfb {
public:
    ~CXvfb() { Stop(); }

    bool Start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen",  "0",
                              "800x600x24",    "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const int rc = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            m_pid = -1;
            ::close(fds[0]);
            return false;
        }
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && ::poll(&pfd, 1, 20000) > 0) {
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (number.empty() || number.find('\n') == std::string::npos) return false;
        m_strDisplay = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    const std::string& Display() const { return m_strDisplay; }

private:
    pid_t m_pid = -1;
    std::string m_strDisplay;
};

// The colour on the real screen at x, y (0x00RRGGBB).
unsigned long ScreenPixel(::Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xFFFFFFFF;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

TEST(XvfbWindow, ClickAndDragWithRealInput) {
    if (!Installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    CXvfb xvfb;
    ASSERT_TRUE(xvfb.Start());
    ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
    ::Display* display = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(display, nullptr);

    toolkit::CTestDriver::COptions options;
    options.bHeadless = false;
    options.pszSdlDriver = "x11";
    options.bManualClock = false;
    toolkit::CTestDriver driver(options);
    std::unique_ptr<CRecordingWindow> window;
    ASSERT_TRUE(driver.Start([&] {
        window = std::make_unique<CRecordingWindow>(L"Real",
                                                    LR"(<Window size="300,200">
          <VerticalLayout bkcolor="#FF00FF00">
            <Button name="btn" float="true" pos="20,60,120,100" bkcolor="#FF0000FF" text="Go"/>
          </VerticalLayout></Window>)");
        window->m_fnHandler = [&](UINT uMsg, WPARAM, LPARAM lParam, bool& handled) -> LRESULT {
            if (uMsg != WM_NCHITTEST) return 0;
            handled = true;
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(window->GetHWND(), &pt);
            CControlUI* control = window->m_pm.FindControl(pt);
            const bool button = control != nullptr && std::wstring(control->GetClass()) == L"ButtonUI";
            return button ? HTCLIENT : HTCAPTION;  // the whole background drags
        };
        window->Create(nullptr, L"Real", WS_POPUP | WS_VISIBLE, 0, 100, 100, 300, 200);
    }));
    EXPECT_EQ(driver.Call([] { return toolkit::DisplayName(); }), "sdl-x11");

    // The window shows where it was put, in its colours.
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(display, 100 + 250, 100 + 150) == 0x00FF00; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(display, 100 + 30, 100 + 70) == 0x0000FF; }));

    // A real click on the button.
    XTestFakeMotionEvent(display, -1, 100 + 70, 100 + 80, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    EXPECT_TRUE(
        driver.WaitUntil([&] { return window->Senders(L"click") == std::vector<std::wstring>{L"btn"}; }));

    // A real drag on the background, step by step; each step settles before the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // not a double click
    XTestFakeMotionEvent(display, -1, 100 + 200, 100 + 20, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(driver.WaitUntil([] { return CMessageQueue::Get().Router().IsDragging(); }));
    for (int step = 1; step <= 5; ++step) {
        XTestFakeMotionEvent(display, -1, 100 + 200 + 12 * step, 100 + 20 + 10 * step, CurrentTime);
        XFlush(display);
        EXPECT_TRUE(driver.WaitUntil([&] {
            RECT rc;
            ::GetWindowRect(window->GetHWND(), &rc);
            return rc.left == 100 + 12 * step && rc.top == 100 + 10 * step;
        })) << step;
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    EXPECT_TRUE(driver.WaitUntil([] { return !CMessageQueue::Get().Router().IsDragging(); }));

    // The screen shows the window at its new place.
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(display, 160 + 295, 150 + 195) == 0x00FF00; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(display, 100 + 2, 100 + 2) != 0x00FF00; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(display, 160 + 30, 150 + 70) == 0x0000FF; }));

    driver.Call([&] { window.reset(); });
    driver.Stop();
    XCloseDisplay(display);
    EXPECT_FALSE(driver.TimedOut());
}

// The X window whose title (WM_NAME) is `title`, among the root's children; 0 when none.
Window FindXWindow(::Display* display, const char* title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::string(name) == title) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The first atom of an atom-list property, as its name; empty when unset.
std::string AtomProperty(::Display* display, Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string result;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 16, False, XA_ATOM,
                           &type, &format, &items, &after, &data) == Success &&
        data != nullptr && items > 0 && format == 32) {
        char* name = XGetAtomName(display, reinterpret_cast<Atom*>(data)[0]);
        if (name != nullptr) {
            result = name;
            XFree(name);
        }
    }
    if (data != nullptr) XFree(data);
    return result;
}

// On a desktop that publishes Xft.dpi 192 the windows come out at scale 2: twice the size on the
// real screen, a real click hits the control at its layout place, and a dialog is transient for
// its owner with the dialog window type, as window managers expect.
TEST(XvfbWindow, DesktopScaleFromXResourcesAndDialogsTiedToTheirOwner) {
    if (!Installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    CXvfb xvfb;
    ASSERT_TRUE(xvfb.Start());
    ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
    ::Display* display = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(display, nullptr);
    // What xrdb would publish: the resource string on the root window.
    const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t192\n";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.c_str()),
                    static_cast<int>(resources.size()));
    XSync(display, False);

    toolkit::CTestDriver::COptions options;
    options.bHeadless = false;
    options.pszSdlDriver = "x11";
    options.bManualClock = false;
    toolkit::CTestDriver driver(options);
    std::unique_ptr<CRecordingWindow> owner;
    std::unique_ptr<CRecordingWindow> dialog;
    ASSERT_TRUE(driver.Start([&] {
        owner = std::make_unique<CRecordingWindow>(L"Owner",
                                                   LR"(<Window size="300,200">
          <VerticalLayout bkcolor="#FF00FF00">
            <Button name="btn" float="true" pos="20,60,120,100" bkcolor="#FF0000FF"/>
          </VerticalLayout></Window>)");
        owner->Create(nullptr, L"Owner", WS_POPUP | WS_VISIBLE, 0, 50, 50, 300, 200);
        dialog = std::make_unique<CRecordingWindow>(
            L"Dialog", LR"(<Window size="100,60"><VerticalLayout bkcolor="#FFFF0000"/></Window>)");
        dialog->Create(owner->GetHWND(), L"Dialog", WS_POPUP | WS_VISIBLE, 0, 60, 60, 100, 60);
    }));
    EXPECT_EQ(driver.Call([] { return toolkit::CurrentScale(); }), 2.0);

    // A real click at screen pixels inside the button's doubled place; the dialog is hidden first
    // so that it does not lie over the point.
    driver.Call([&] { ::ShowWindow(dialog->GetHWND(), SW_HIDE); });
    // Layout pixels 50..350 x 50..250 are screen pixels 100..700 x 100..500.
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(display, 100 + 590, 100 + 390) == 0x00FF00; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(display, 100 + 50, 100 + 130) == 0x0000FF; }));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(display, 100 + 235, 100 + 195) == 0x0000FF; }));
    // Clear of the button and of the focus ring the window gives it when it opens (2 px gap, 2 px
    // ring and a 1 px outline, all doubled).
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(display, 100 + 260, 100 + 130) == 0x00FF00; }));

    XTestFakeMotionEvent(display, -1, 100 + 220, 100 + 190, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    EXPECT_TRUE(
        driver.WaitUntil([&] { return owner->Senders(L"click") == std::vector<std::wstring>{L"btn"}; }));

    const Window ownerWindow = FindXWindow(display, "Owner");
    const Window dialogWindow = FindXWindow(display, "Dialog");
    ASSERT_NE(ownerWindow, 0u);
    ASSERT_NE(dialogWindow, 0u);
    Window transientFor = 0;
    EXPECT_NE(XGetTransientForHint(display, dialogWindow, &transientFor), 0);
    EXPECT_EQ(transientFor, ownerWindow);
    EXPECT_EQ(AtomProperty(display, dialogWindow, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG");
    transientFor = 0;
    XGetTransientForHint(display, ownerWindow, &transientFor);
    EXPECT_NE(transientFor, dialogWindow);
    EXPECT_NE(AtomProperty(display, ownerWindow, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG");

    driver.Call([&] {
        dialog.reset();
        owner.reset();
    });
    driver.Stop();
    XCloseDisplay(display);
    EXPECT_FALSE(driver.TimedOut());
}

}  // namespace
}  // namespace toolkittest
