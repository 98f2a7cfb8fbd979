#pragma once
// A plain window whose "open" button runs a dialog modally, as the main and download windows do:
// the driver clicks "open" and the dialog is up when the click returns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "toolkit/TestDriver.h"
#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"

namespace uitest {

class COpener : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    explicit COpener(std::function<int(HWND)> fnOpen) : m_fnOpen(std::move(fnOpen)) {}
    LPCTSTR GetWindowClassName() const override { return L"Opener"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        LRESULT lRes = 0;
        if (uMsg == WM_CREATE) {
            LoadSkin(
                *this, *this,
                LR"(<Window><VerticalLayout bkcolor="#FF808080"><Button name="open" float="true" pos="0,0,40,40"/>
                         </VerticalLayout></Window>)");
            return 0;
        }
        if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return DuiLib::CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    void Notify(DuiLib::TNotifyUI& msg) override {
        if (msg.sType != L"click" || msg.pSender->GetName() != L"open") return;
        m_bOpening = true;
        m_nAnswer = m_fnOpen(m_hWnd);
        m_bOpening = false;
        m_bAnswered = true;
    }
    std::function<int(HWND)> m_fnOpen;
    int m_nAnswer = -1;  // UI thread
    bool m_bAnswered = false;
    bool m_bOpening = false;  // a dialog's modal loop runs inside the click
};

// Ends the opener from the test's thread. A dialog still up runs its modal loop inside the
// opener's click handler, which returns into the opener once the loop ends: so the dialogs end
// first (the newest, the active window, each time), then the opener's window, and the object only
// when no click handler of it is running any more.
inline void CloseOpener(toolkit::CTestDriver& driver, std::unique_ptr<COpener>& opener) {
    if (!opener) return;
    const auto opening = [&] { return driver.Call([&] { return opener->m_bOpening; }); };
    for (int left = 8; left > 0 && opening(); --left) {
        driver.Call([&] {
            HWND top = ::GetActiveWindow();
            if (top != nullptr && top != opener->GetHWND()) ::DestroyWindow(top);
        });
        driver.WaitIdle();
    }
    driver.Call([&] {
        if (::IsWindow(opener->GetHWND())) ::DestroyWindow(opener->GetHWND());
    });
    driver.WaitIdle();
    if (opening()) {
        ADD_FAILURE() << "a dialog's modal loop outlived its opener's window";
        (void)opener.release();  // still in use on the UI thread: left, not freed under it
        return;
    }
    driver.Call([&] { opener.reset(); });
}

}  // namespace uitest
