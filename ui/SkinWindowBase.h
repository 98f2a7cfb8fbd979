#pragma once
// What every skinned window of the installer shares, whatever its toolkit base: the list of
// controls whose texts are message keys (translated from the control's user data), and the
// window rules of a borderless skinned window (building the layout, dragging by the background,
// rounded corners, the maximise and restore buttons, maximising within the work area).
//
// Not used on its own: CBaseImpi (top-level windows, owns its paint manager) and CBaseImpiEx
// (dialogs, borrows WindowImplBase's) are the two forms. No virtual operations.
// Everything here runs on the UI thread.
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/UIlib.h"

class CSkinWindowBase {
public:
    CSkinWindowBase(const CSkinWindowBase&) = delete;
    CSkinWindowBase& operator=(const CSkinWindowBase&) = delete;

    // Type names of controls that never drag a window: the six of the top-level windows and the
    // five of the dialogs (a dialog's plain texts drag it; a top-level window's do not).
    static const std::vector<std::wstring>& TopLevelNoDragTypes();
    static const std::vector<std::wstring>& DialogNoDragTypes();

    // Appends a control name (duplicates are kept). Called by the window's constructor.
    void AddTranslatedControl(const std::wstring& name);
    const std::vector<std::wstring>& GetTranslatedControls() const { return m_vecTranslated; }

    // The message key of the window's title, which the desktop shows (taskbar, window list);
    // the name the window was created with stays until the controls are translated.
    void SetTitleKey(const std::wstring& key) { m_strTitleKey = key; }

    // Gives each listed control the translation of its user data, in list order, every control
    // with a tooltip the translation of its tooltip (the layout's tooltip is its key), and the
    // window the translation of its title key (when it has one). A name the layout lacks is
    // skipped; a control without user data gets empty text.
    void TranslateControls();

    // The creation step of every window (call it on WM_CREATE): drops the frame bits from the
    // window's style, initialises the paint manager, builds the layout (a name in the resource
    // path; its size replaces the window's), attaches it, registers the notifier and sets icon
    // 129. Returns the root control, or null when the layout could not be built (the window then
    // stays empty but usable). The window's own initialisation follows in the caller.
    DuiLib::CControlUI* LoadSkin(DuiLib::CWindowWnd& window, DuiLib::INotifyUI& notifier,
                                 const std::wstring& layoutFile,
                                 DuiLib::IDialogBuilderCallback* callback = nullptr);

    // WM_NCHITTEST: HTCAPTION when the screen point in lParam lies in the drag zone (inside the
    // caption rectangle's left and right margins, below its top, down to the window's bottom)
    // over a control whose type name is not excluded; HTCLIENT otherwise.
    LRESULT CaptionHitTest(HWND hWnd, LPARAM lParam, const std::vector<std::wstring>& excluded);

    // WM_SIZE: gives the window the layout's rounded corners (nothing when it is minimised or
    // the layout's corner is 0 by 0). The message still goes on to default handling.
    void ApplyRoundRegion(HWND hWnd);

    // WM_SYSCOMMAND: runs the command's default handling and, when the maximised state changed,
    // shows "maxbtn" or "restorebtn" to match. Returns the default handling's result.
    // The command may close the window (SC_CLOSE): when the window is gone afterwards this
    // object is not touched again (it may have been deleted with its window), and neither
    // may the caller touch its own members.
    LRESULT SyncMaxRestoreButtons(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // WM_GETMINMAXINFO (lParam a MINMAXINFO*): a maximised window fills the work area of its
    // monitor (the primary one when it has none). Default handling continues.
    static void LimitToWorkArea(HWND hWnd, LPARAM lParam);

    // The message rules of the two top-level windows in one call: WM_SIZE, WM_GETMINMAXINFO (both
    // answered false: the message goes on to the paint manager and default handling),
    // WM_NCHITTEST with the six excluded type names, WM_NCLBUTTONDBLCLK (consumed, 0: a double
    // click does not maximise) and WM_SYSCOMMAND. True when the message is answered with lRes;
    // after a true answer to WM_SYSCOMMAND the window may be gone: return lRes at once.
    bool HandleTopLevelMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

protected:
    // pm: the window's paint manager; it must outlive this object (it may still be under
    // construction when this base is made; it is used only later).
    explicit CSkinWindowBase(DuiLib::CPaintManagerUI& pm) : m_rPaintManager(pm) {}
    ~CSkinWindowBase() = default;

    // What a control's tooltip was translated from, and to: a tooltip that still reads as it was
    // left is translated again from its key; any other (a new control, one set since) is a key.
    struct CToolTipKey {
        std::wstring strKey;
        std::wstring strShown;
    };

    std::vector<std::wstring> m_vecTranslated;
    std::unordered_map<const DuiLib::CControlUI*, CToolTipKey> m_mapToolTips;
    std::wstring m_strTitleKey;
    DuiLib::CPaintManagerUI& m_rPaintManager;
};
