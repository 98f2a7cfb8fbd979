/*
 * Makes the download window's own control types while its layout is built, and leaves every other
 * type name to the builder by returning null.
 */
#include "ui/Download.h"

#include <cwctype>
#include <string>

#include "ui/DownloadUI.h"
#include "ui/transitions/AnimLayout.h"

namespace {

// Compares lengths first, then each pair of letters after towlower, so "animlayout" matches
// "AnimLayout" while "AnimLayouts" fails at once.
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

}  // namespace

DuiLib::CControlUI* CDownload::CreateControl(LPCTSTR pstrClass) {
    // A null class name becomes an empty name, which matches neither type, so null comes back.
    const std::wstring type = pstrClass == nullptr ? L"" : pstrClass;
    if (type == L"DownloadCtrl") return new CDownloadUI();
    if (EqualsIgnoringCase(type, L"AnimLayout")) return new AnimLayout();
    return nullptr;
}
