#pragma once
// Drawing helpers shared by the controls, and GenerateBitmap, which paints a control into a new
// bitmap. Everything draws through the context's canvas in window client coordinates and leaves
// the canvas as it found it. UI thread only.
#include <string>

#include "toolkit/WinDef.h"

namespace DuiLib {

class CPaintManagerUI;
class CControlUI;

class CRenderEngine {
public:
    // A new 32-bit bitmap (premultiplied ARGB, top-down, see GetObjectW) of rc's size on the screen
    // (rc's layout size times the screen scale, see UiScale.h) showing the
    // control as it paints itself (background, picture, children) over transparency. The caller
    // owns it (DeleteObject). Null when the rectangle is empty or there is no control.
    static HBITMAP GenerateBitmap(CPaintManagerUI* pManager, CControlUI* pControl, RECT rc);

    static void DrawColor(HDC hDC, const RECT& rc, DWORD dwColor);
    static void DrawBorder(HDC hDC, const RECT& rc, int nSize, DWORD dwColor);
    // Draws a picture string ("file='a.png' source='l,t,r,b' dest='l,t,r,b'" or "a.png") in
    // rcItem (dest is relative to rcItem's corner), clipped to rcPaint. Picture names are looked
    // up in the resource path. False when the picture cannot be read.
    static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                const std::wstring& strImage);
    // Draws text with the layout font of that index (the default font when the index is
    // unknown), with DT_ flags.
    static void DrawText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, const std::wstring& strText,
                         DWORD dwColor, int iFont, UINT uStyle);
    // The size of the text on one line in that layout font.
    static SIZE GetTextSize(CPaintManagerUI* pManager, const std::wstring& strText, int iFont);
};

}  // namespace DuiLib
