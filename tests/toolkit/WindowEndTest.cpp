// A window that ends inside one of its own messages, directly or from a nested message loop, and
// whose object deletes itself at WM_NCDESTROY (the usual OnFinalMessage): whatever the toolkit
// was about to send it next (WM_MOVE after WM_SIZE, the maximised size after WM_GETMINMAXINFO)
// must not reach it, as Windows sends nothing after WM_NCDESTROY. Sent anyway, the message runs
// the deleted object's procedure: a use after free that AddressSanitizer reports, and without it
// a message in the log after WM_NCDESTROY.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "ToolkitFixture.h"

namespace toolkittest {
namespace {

enum class EEnd {
    Directly,      // the handler destroys the window
    InNestedLoop,  // the handler runs a message loop, in which a queued task destroys the window
};

using CLog = std::vector<UINT>;

class CSelfEndingWindow : public CWindowWnd {
public:
    CSelfEndingWindow(std::shared_ptr<CLog> log, UINT nEndAt, EEnd end)
        : m_log(std::move(log)), m_nEndAt(nEndAt), m_end(end) {}

    LPCTSTR GetWindowClassName() const override { return L"SelfEnding"; }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        m_log->push_back(uMsg);
        if (uMsg == m_nEndAt && m_bArmed) {
            // Only locals from here on: the object is gone once the window is.
            const HWND hWnd = m_hWnd;
            const EEnd end = m_end;
            End(hWnd, end);
            return 0;
        }
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

    void OnFinalMessage(HWND) override { delete this; }

    bool m_bArmed = true;

private:
    static void End(HWND hWnd, EEnd end) {
        if (end == EEnd::Directly) {
            ::DestroyWindow(hWnd);
            return;
        }
        CMessageQueue::Get().PostTask([hWnd] { ::DestroyWindow(hWnd); });
        MSG msg;
        while (::IsWindow(hWnd) && ::GetMessageW(&msg, nullptr, 0, 0)) ::DispatchMessageW(&msg);
    }

    std::shared_ptr<CLog> m_log;
    UINT m_nEndAt;
    EEnd m_end;
};

// What reached the window after WM_NCDESTROY, by name.
std::vector<UINT> AfterFinal(const CLog& log) {
    auto final = std::find(log.begin(), log.end(), static_cast<UINT>(WM_NCDESTROY));
    if (final == log.end()) return {0xFFFFFFFF};  // never ended: a marker no message has
    return std::vector<UINT>(final + 1, log.end());
}

void Maximise(HWND hWnd) {
    ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

struct CEndCase {
    const char* name;
    UINT nEndAt;
    std::function<void(HWND)> fnPrepare;  // before the window ends at nEndAt; may be empty
    std::function<void(HWND)> fnAct;      // makes the toolkit send nEndAt and then more
};

const CEndCase kCases[] = {
    {"sized and moved at once, ended at WM_SIZE", WM_SIZE, nullptr,
     [](HWND hWnd) { ::MoveWindow(hWnd, 40, 50, 220, 160, TRUE); }},
    {"maximised, ended at WM_GETMINMAXINFO", WM_GETMINMAXINFO, nullptr, Maximise},
    {"restored from maximised, ended at WM_SIZE", WM_SIZE, Maximise,
     [](HWND hWnd) { ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0); }},
};

TEST_F(CToolkitTest, AWindowEndedInsideItsOwnMessageGetsNothingAfterWmNcDestroy) {
    for (const EEnd end : {EEnd::Directly, EEnd::InNestedLoop}) {
        for (const CEndCase& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (end == EEnd::Directly ? ", directly" : ", in a nested loop"));
            auto log = std::make_shared<CLog>();
            const bool ended = Ui([&] {
                auto* window = new CSelfEndingWindow(log, c.nEndAt, end);
                window->m_bArmed = false;  // creation sends WM_SIZE too
                const HWND hWnd =
                    window->Create(nullptr, L"ending", WS_POPUP | WS_VISIBLE, 0, 100, 100, 300, 200);
                if (hWnd == nullptr) return false;
                if (c.fnPrepare) c.fnPrepare(hWnd);
                window->m_bArmed = true;
                c.fnAct(hWnd);
                return !::IsWindow(hWnd);
            });
            EXPECT_TRUE(ended);
            EXPECT_EQ(AfterFinal(*log), std::vector<UINT>{});
        }
    }
}

TEST_F(CToolkitTest, AWindowEndedWhileBeingCreatedIsNoWindow) {
    // Ended at its first WM_SIZE, before WM_MOVE and before it is shown.
    for (const EEnd end : {EEnd::Directly, EEnd::InNestedLoop}) {
        SCOPED_TRACE(end == EEnd::Directly ? "directly" : "in a nested loop");
        auto log = std::make_shared<CLog>();
        const bool refused = Ui([&] {
            auto* window = new CSelfEndingWindow(log, WM_SIZE, end);
            return window->Create(nullptr, L"ending", WS_POPUP | WS_VISIBLE, 0, 100, 100, 300, 200) ==
                   nullptr;
        });
        EXPECT_TRUE(refused);
        EXPECT_EQ(AfterFinal(*log), std::vector<UINT>{});
        EXPECT_EQ(m_driver.FindWindow(L"SelfEnding"), nullptr);
    }
}

}  // namespace
}  // namespace toolkittest
