#pragma once
// The base of every control: name, text, user data, position, visibility, enabled state,
// background colour and picture, border; attributes from the layout; painting; events.
//
// Position: GetPos / SetPos use window client coordinates. A floating control ("float" in the
// layout) keeps its place relative to its parent, so SetPos on it lasts through later layout
// passes; a flowing control is placed by its parent's layout, and SetPos on it lasts only until
// the parent lays out again (after a size or visibility change). Code that moves controls should
// therefore move floating ones.
//
// Visibility: IsVisible is the control's own flag and the one its container gives it
// (SetInternVisible); a container passes its own visibility to its children whenever either
// changes. Setters ask for a repaint; painting happens only in DoPaint. UI thread only.
#include <functional>
#include <string>

#include "toolkit/AccessibleUI.h"
#include "toolkit/EventUI.h"
#include "toolkit/WinDef.h"

namespace DuiLib {

class CPaintManagerUI;

// FindControl flags.
inline constexpr UINT UIFIND_ALL = 0x00;
inline constexpr UINT UIFIND_VISIBLE = 0x01;
inline constexpr UINT UIFIND_ENABLED = 0x02;
inline constexpr UINT UIFIND_HITTEST = 0x04;  // the point in *pData must be inside
inline constexpr UINT UIFIND_TOP_FIRST = 0x08;

class CControlUI : public IAccessibleUI {
public:
    using FindProc = std::function<bool(CControlUI*)>;

    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    const std::wstring& GetName() const { return m_strName; }
    void SetName(LPCTSTR pstrName);
    // The type name, such as "ButtonUI".
    virtual LPCTSTR GetClass() const;
    // This control as the named interface ("Control", and what the kinds add), or null.
    virtual void* GetInterface(LPCTSTR pstrName);

    CPaintManagerUI* GetManager() const { return m_pManager; }
    CControlUI* GetParent() const { return m_pParent; }
    // Joins a window's paint manager (null: leaves it) under a parent; containers pass it on.
    virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);

    virtual std::wstring GetText() const;
    virtual void SetText(LPCTSTR pstrText);
    const std::wstring& GetUserData() const { return m_strUserData; }
    void SetUserData(LPCTSTR pstrText);
    // A short description ("tooltip"), the name of a control that shows only a picture.
    const std::wstring& GetToolTip() const { return m_strToolTip; }
    void SetToolTip(LPCTSTR pstrText);
    UINT_PTR GetTag() const { return m_nTag; }
    void SetTag(UINT_PTR nTag) { m_nTag = nTag; }

    const RECT& GetPos() const { return m_rcItem; }
    virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
    bool IsFloat() const { return m_bFloat; }
    void SetFloat(bool bFloat = true);
    // Floating place relative to the parent's top-left corner.
    const RECT& GetFloatPos() const { return m_rcFloat; }
    int GetFixedWidth() const { return m_cxyFixed.cx; }
    int GetFixedHeight() const { return m_cxyFixed.cy; }
    void SetFixedWidth(int cx);
    void SetFixedHeight(int cy);
    const RECT& GetPadding() const { return m_rcPadding; }
    void SetPadding(RECT rc);
    // The size wanted inside a layout; 0 in a direction means "share what is left".
    virtual SIZE EstimateSize(SIZE szAvailable);

    virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
    virtual void SetVisible(bool bVisible = true);
    virtual void SetInternVisible(bool bVisible = true);
    virtual bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool bEnable = true);
    bool IsFocused() const { return m_bFocused; }
    void SetFocus();
    // Whether a click gives this control the keyboard focus.
    virtual bool IsFocusable() const { return false; }
    // Called by the paint manager when the focus arrives or leaves.
    void SetFocusedState(bool bFocused) { m_bFocused = bFocused; }
    // Whether Tab stops here: focusable and a tab index of 0 or more.
    bool IsTabStop() const { return IsFocusable() && m_nTabIndex >= 0; }
    // Tab order: by this number (layout order among equals); -1 takes focus only by click or code.
    int GetTabIndex() const { return m_nTabIndex; }
    void SetTabIndex(int nIndex) { m_nTabIndex = nIndex; }
    // The layout's "default" (Enter) and "cancel" (Esc) marks; the window's key handling uses the
    // first visible, enabled control that carries one.
    bool IsDefault() const { return m_bDefault; }
    bool IsCancel() const { return m_bCancel; }
    // Whether the control, while focused, takes this key itself instead of the window's meaning
    // (asked for VK_TAB, VK_RETURN and VK_ESCAPE only; every other key goes to the focus).
    virtual bool WantsKey(TCHAR chKey) const;
    // Whether the control shows its focus by its own look (a focused picture or border); the
    // paint manager draws the focus ring around the others.
    virtual bool HasOwnFocusCue() const { return false; }
    // The name of the control a label stands for ("for"); empty for other controls.
    virtual std::wstring GetLabelTarget() const { return L""; }

    // Accessibility: no role of its own (a plain control is decoration or layout), its text as
    // name (else the text of a label that stands for it, else its tooltip), and its state bits.
    EAccessibleRole GetAccessibleRole() const override { return EAccessibleRole::None; }
    std::wstring GetAccessibleName() const override;
    UINT GetAccessibleState() const override;

    const std::wstring& GetBkImage() const { return m_strBkImage; }
    // "file='Main.png'" or "Main.png", optionally with source='l,t,r,b' and dest='l,t,r,b'.
    void SetBkImage(LPCTSTR pstrImage);
    DWORD GetBkColor() const { return m_dwBkColor; }
    void SetBkColor(DWORD dwColor);
    void SetBorderColor(DWORD dwColor);
    void SetBorderSize(int nSize);

    // Applies one layout attribute; false when this kind of control has no such attribute.
    virtual bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);

    // Asks for a repaint of the control's rectangle.
    void Invalidate();
    // Asks the parent (or the window) to lay out again.
    void NeedParentUpdate();

    // Paints the control (and its children) into the context, limited to rcPaint.
    virtual void DoPaint(HDC hDC, const RECT& rcPaint);
    virtual void PaintBkColor(HDC hDC);
    virtual void PaintBkImage(HDC hDC);
    virtual void PaintStatusImage(HDC hDC);
    virtual void PaintText(HDC hDC);
    virtual void PaintBorder(HDC hDC);

    virtual void DoEvent(TEventUI& event);
    // The control's action (what a click does); false when it is hidden or disabled.
    virtual bool Activate();

    // The first control, depth first, that matches the flags and proc; containers search their
    // children (last first with UIFIND_TOP_FIRST) before themselves.
    virtual CControlUI* FindControl(const FindProc& proc, const POINT* pPoint, UINT uFlags);

    // Draws a picture string in the control's rectangle; false when there is no such picture.
    bool DrawImage(HDC hDC, const std::wstring& strImage);

protected:
    // The text of a label in the window that stands for this control; empty when none.
    std::wstring LabelText() const;
    // The name of a control whose own text is no name (a field's content, a list's items): the
    // text of its label, else its tooltip.
    std::wstring LabelOrToolTip() const;

    CPaintManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    std::wstring m_strName;
    std::wstring m_strText;
    std::wstring m_strUserData;
    std::wstring m_strToolTip;
    UINT_PTR m_nTag = 0;
    RECT m_rcItem;
    RECT m_rcFloat;
    RECT m_rcPadding;
    SIZE m_cxyFixed;
    bool m_bFloat = false;
    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bFocused = false;
    int m_nTabIndex = 0;
    bool m_bDefault = false;
    bool m_bCancel = false;
    std::wstring m_strBkImage;
    DWORD m_dwBkColor = 0;
    DWORD m_dwBorderColor = 0;
    int m_nBorderSize = 0;
};

}  // namespace DuiLib
