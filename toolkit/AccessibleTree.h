#pragma once
// The accessible tree of a window in writing: one line per shown control that has a role,
// indented under the controls that hold it, as role, "name" and [state words]. Layout-only
// controls are left out (their children stand in their place), and so are texts without a name
// and everything hidden. The first implementation of the accessibility seam (IAccessibleUI):
// what a screen-reader bridge would read, for tests and the demo to look at. UI thread only.
#include <string>

#include "toolkit/AccessibleUI.h"

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// The role's word ("button", "checkbox", ...); empty for None.
const wchar_t* AccessibleRoleName(EAccessibleRole role);
// The set bits as words in a fixed order, separated by ", ".
std::wstring AccessibleStateWords(UINT uState);
// The tree below the window's root, under a first line `window "strTitle"`.
std::wstring WriteAccessibleTree(const CPaintManagerUI& manager, const std::wstring& strTitle);

}  // namespace DuiLib
