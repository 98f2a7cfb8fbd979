#pragma once
// The download window's builder callback: makes the window's two own control types while
// "DownloadUI.xml" is built. Holds nothing; UI thread only.
#include "toolkit/DialogBuilderCallback.h"

class CDownload : public DuiLib::IDialogBuilderCallback {
public:
    // "DownloadCtrl" (exact) gives a new page control (CDownloadUI), "AnimLayout" in any letter
    // case a new animated layout; any other type name gives null, so the builder makes its own.
    // The layout tree owns what is returned.
    DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;
};
