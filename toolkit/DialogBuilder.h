#pragma once
// Builds a control tree from a layout file (our own XML format, see toolkit/README.md) in the
// resource path, or from XML text given directly (text starting with "<").
//
// Errors are values: a missing, unreadable or malformed file, or one without a control, gives
// no root. So does a layout that holds a number outside its range (LayoutBounds.h) or elements
// nested deeper than kMaxLayoutDepth; it is refused before anything of it is applied. An unknown
// control type (its whole element skipped), an unknown attribute, or child elements under a
// control that holds none, are reported (standard error and GetErrors) and skipped; the rest of
// the layout is still built. UI thread only.
#include <string>
#include <vector>

#include "toolkit/DialogBuilderCallback.h"
#include "toolkit/WinDef.h"

namespace pugi {
class xml_node;
}

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// A layout named by file name (or given as XML text). Resource numbers are not supported.
struct STRINGorID {
    STRINGorID(LPCTSTR pstr) : m_lpstr(pstr) {}  // NOLINT: converts like the Windows type
    LPCTSTR m_lpstr;
};

class CDialogBuilder {
public:
    // The root control, owned by the caller (or by the paint manager once attached), or null.
    // With a paint manager, the layout's window settings (size, caption, round corner, fonts)
    // go to it, and a window size resizes its window. With a parent container, the root is
    // added to it. pstrType is not used.
    CControlUI* Create(STRINGorID xml, LPCTSTR pstrType = nullptr,
                       IDialogBuilderCallback* pCallback = nullptr, CPaintManagerUI* pManager = nullptr,
                       CControlUI* pParent = nullptr);

    // What the last Create reported, one line each.
    const std::vector<std::wstring>& GetErrors() const { return m_vecErrors; }

private:
    // Reports the first number out of range in the whole document, or the first element nested
    // too deep; true when there is neither.
    bool CheckBounds(const pugi::xml_node& top);
    void ApplyWindow(const pugi::xml_node& window, CPaintManagerUI* pManager);
    CControlUI* Build(const pugi::xml_node& node);
    CControlUI* MakeControl(const std::wstring& strType);
    void Report(const pugi::xml_node& node, const std::wstring& strMessage);

    IDialogBuilderCallback* m_pCallback = nullptr;
    std::wstring m_strSource;
    std::string m_strText;
    std::vector<std::wstring> m_vecErrors;
};

}  // namespace DuiLib
