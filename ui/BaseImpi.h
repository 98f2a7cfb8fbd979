#pragma once
// The two mix-in bases of the installer's windows (see CSkinWindowBase for what they share):
//  - CBaseImpi, for the top-level windows (CWindowWnd + INotifyUI + CBaseImpi): owns the window's
//    paint manager, made with the object and destroyed with it;
//  - CBaseImpiEx, for the dialogs (WindowImplBase + CBaseImpiEx): refers to the paint manager that
//    WindowImplBase owns.
// Also the creation values every skinned window uses. UI thread only.
#include "toolkit/UIlib.h"
#include "ui/SkinWindowBase.h"

// The style every skinned window is created with: WS_POPUP, WS_BORDER, WS_SYSMENU, WS_DLGFRAME,
// WS_VISIBLE, WS_CLIPSIBLINGS, WS_CLIPCHILDREN (LoadSkin drops the border and frame bits).
inline constexpr DWORD kSkinnedWindowStyle = 0x96C80000;
// The window icon: "icon129.png" in the skin folder.
inline constexpr UINT kSkinIconId = 129;

// Holds the top-level window's own paint manager; a base of its own so that the manager exists
// before CSkinWindowBase refers to it.
class CPaintManagerOwner {
protected:
    DuiLib::CPaintManagerUI m_PaintManager;
};

class CBaseImpi : protected CPaintManagerOwner, public CSkinWindowBase {
public:
    CBaseImpi() : CSkinWindowBase(m_PaintManager) {}

    DuiLib::CPaintManagerUI& GetPaintManager() { return m_PaintManager; }
};

class CBaseImpiEx : public CSkinWindowBase {
public:
    // pm: the dialog's WindowImplBase paint manager.
    explicit CBaseImpiEx(DuiLib::CPaintManagerUI& pm) : CSkinWindowBase(pm) {}

    DuiLib::CPaintManagerUI& GetPaintManager() { return m_rPaintManager; }
};
