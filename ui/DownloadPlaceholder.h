#pragma once
// Stands where the download window will be: a small skinned window, opened by start-up at the
// main window's saved position, that says the download window comes next. Its close button (or
// Alt+F4) ends it, and its WM_DESTROY ends start-up's message loop.
// Made with new: OnFinalMessage deletes the object. UI thread only.
#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"

class CDownloadPlaceholder : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    static constexpr const wchar_t* kClassName = L"DownloadPlaceholder";

    LPCTSTR GetWindowClassName() const override { return kClassName; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
};
