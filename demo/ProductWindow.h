#pragma once
// The demo product's only window: the product's name and version and the folder it runs from,
// with a close button. The whole background drags the window. Closing it ends the message loop.
// UI thread only.
#include <string>

#include "toolkit/UIlib.h"

namespace demo {

class CProductWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    static constexpr const wchar_t* kClassName = L"MoveloAppFrame";

    CProductWindow(std::wstring strVersion, std::wstring strFolder);

    // Makes the window, centred on the screen, and shows it. False when it could not be made.
    bool Open();

    LPCTSTR GetWindowClassName() const override { return kClassName; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Notify(DuiLib::TNotifyUI& msg) override;

private:
    LRESULT OnCreate();
    LRESULT HitTest(LPARAM lParam);

    std::wstring m_strVersion;
    std::wstring m_strFolder;
    DuiLib::CPaintManagerUI m_pm;
};

}  // namespace demo
