#pragma once
// A plain window whose "open" button runs a dialog modally, as the main and download windows do:
// the driver clicks "open" and the dialog is up when the click returns.
#include <functional>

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
        m_nAnswer = m_fnOpen(m_hWnd);
        m_bAnswered = true;
    }
    std::function<int(HWND)> m_fnOpen;
    int m_nAnswer = -1;  // UI thread
    bool m_bAnswered = false;
};

}  // namespace uitest
