// Window messages to input events. The toolkit does its own hit testing, capture, dragging,
// double clicks and activation rules from these, exactly as on the other backends; Win32's own
// behaviour is kept out of its way (no modal move loop, no menu mode on Alt).
#include "toolkit/win32/InputTranslator.h"

#include <windowsx.h>

namespace toolkit::win32 {

namespace {

int Modifiers() {
    int mods = 0;
    if (GetKeyState(VK_SHIFT) < 0) mods |= Event::kShift;
    if (GetKeyState(VK_CONTROL) < 0) mods |= Event::kCtrl;
    if (GetKeyState(VK_MENU) < 0) mods |= Event::kAlt;
    return mods;
}

Event MouseEvent(HWND hwnd, Event::Kind kind, int x, int y) {
    Event ev;
    ev.kind = kind;
    ev.window = hwnd;
    ev.x = x;
    ev.y = y;
    POINT screen{x, y};
    ClientToScreen(hwnd, &screen);
    ev.screenX = screen.x;
    ev.screenY = screen.y;
    ev.mods = Modifiers();
    return ev;
}

Event PlainEvent(HWND hwnd, Event::Kind kind) {
    Event ev;
    ev.kind = kind;
    ev.window = hwnd;
    return ev;
}

void MouseMoved(HWND hwnd, LPARAM lParam, InputState& state, std::vector<Event>& out) {
    if (!state.trackingLeave) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = hwnd;
        state.trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    out.push_back(MouseEvent(hwnd, Event::Kind::MouseMove, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
}

void Key(HWND hwnd, Event::Kind kind, WPARAM wParam, std::vector<Event>& out) {
    Event ev = PlainEvent(hwnd, kind);
    ev.key = static_cast<int>(wParam);
    ev.mods = Modifiers();
    out.push_back(ev);
}

void Character(HWND hwnd, WPARAM wParam, InputState& state, std::vector<Event>& out) {
    const auto unit = static_cast<wchar_t>(wParam);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        state.highSurrogate = unit;
        return;
    }
    Event ev = PlainEvent(hwnd, Event::Kind::Text);
    ev.mods = Modifiers();
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // A low half without its high half is no character.
        if (state.highSurrogate == 0) return;
        ev.text = {state.highSurrogate, unit};
        state.highSurrogate = 0;
        out.push_back(ev);
        return;
    }
    state.highSurrogate = 0;
    // Control characters (Enter, Tab, Backspace, Ctrl+letter) reach the toolkit as keys.
    if (unit < 0x20 || unit == 0x7F) return;
    ev.text = std::wstring(1, unit);
    out.push_back(ev);
}

}  // namespace

bool TranslateInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, InputState& state,
                    std::vector<Event>& out, LRESULT& result) {
    result = 0;
    switch (message) {
        case WM_MOUSEMOVE:
            MouseMoved(hwnd, lParam, state, out);
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Held until the button is up, so that a drag or a pressed button keeps its moves
            // when the pointer leaves the window.
            state.buttonDown = true;
            SetCapture(hwnd);
            out.push_back(
                MouseEvent(hwnd, Event::Kind::MouseDown, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            return true;
        case WM_LBUTTONUP:
            if (state.buttonDown) {
                state.buttonDown = false;
                ReleaseCapture();
            }
            out.push_back(MouseEvent(hwnd, Event::Kind::MouseUp, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            return true;
        case WM_CAPTURECHANGED:
            // Taken by someone else while the button was down: the press ends here.
            if (state.buttonDown && reinterpret_cast<HWND>(lParam) != hwnd) {
                state.buttonDown = false;
                POINT pt{};
                GetCursorPos(&pt);
                ScreenToClient(hwnd, &pt);
                out.push_back(MouseEvent(hwnd, Event::Kind::MouseUp, pt.x, pt.y));
            }
            return true;
        case WM_MOUSEWHEEL: {
            state.wheelRemainder += GET_WHEEL_DELTA_WPARAM(wParam);
            const int notches = state.wheelRemainder / WHEEL_DELTA;
            if (notches == 0) return true;
            state.wheelRemainder -= notches * WHEEL_DELTA;
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // on the screen
            ScreenToClient(hwnd, &pt);
            Event ev = MouseEvent(hwnd, Event::Kind::MouseWheel, pt.x, pt.y);
            ev.wheel = notches;
            out.push_back(ev);
            return true;
        }
        case WM_MOUSELEAVE:
            state.trackingLeave = false;
            out.push_back(PlainEvent(hwnd, Event::Kind::MouseLeave));
            return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // System keys too: the toolkit handles Alt+F4 itself, and Alt alone must not enter
            // the (absent) menu.
            Key(hwnd, Event::Kind::KeyDown, wParam, out);
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            Key(hwnd, Event::Kind::KeyUp, wParam, out);
            return true;
        case WM_CHAR:
            Character(hwnd, wParam, state, out);
            return true;
        case WM_SYSCHAR:
            return true;  // no beep for Alt+letter
        case WM_CLOSE:
            out.push_back(PlainEvent(hwnd, Event::Kind::Close));
            return true;  // the toolkit decides whether the window goes
        case WM_ACTIVATE:
            out.push_back(PlainEvent(
                hwnd, LOWORD(wParam) == WA_INACTIVE ? Event::Kind::FocusLost : Event::Kind::FocusGained));
            return false;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) {
                state.minimized = true;
            } else if (state.minimized) {
                state.minimized = false;
                out.push_back(PlainEvent(hwnd, Event::Kind::Restored));
            }
            return true;
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            // Minimised windows park far off screen; that is no move of the window.
            if ((pos->flags & SWP_NOMOVE) == 0 && !IsIconic(hwnd) &&
                (pos->x != state.bounds.left || pos->y != state.bounds.top)) {
                const int width = state.bounds.right - state.bounds.left;
                const int height = state.bounds.bottom - state.bounds.top;
                state.bounds = Box{pos->x, pos->y, pos->x + width, pos->y + height};
                Event ev = PlainEvent(hwnd, Event::Kind::Moved);
                ev.x = pos->x;
                ev.y = pos->y;
                out.push_back(ev);
            }
            return false;  // DefWindowProc sends WM_SIZE and WM_MOVE from it
        }
        case WM_DPICHANGED:
            // The toolkit's scale is fixed while windows exist (their layouts and back buffers
            // follow it), so the window keeps its size and place rather than the suggested one.
            return true;
        case WM_ERASEBKGND:
            result = 1;  // the picture is the layered window's own
            return true;
        default:
            return false;
    }
}

}  // namespace toolkit::win32
