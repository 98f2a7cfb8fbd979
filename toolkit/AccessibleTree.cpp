/*
 * Writes a window's accessible tree as text. WriteAccessibleTree puts a window line first, then
 * Visit walks the controls depth-first from the root. It writes one line for each visible control
 * that has a role, built from AccessibleRoleName, Quoted and AccessibleStateWords. A hidden
 * control ends its whole branch. A control with role None, or a Text with an empty name, writes
 * nothing but still passes its children on at its own depth.
 */
#include "toolkit/AccessibleTree.h"

#include "toolkit/ContainerUI.h"
#include "toolkit/ControlUI.h"
#include "toolkit/PaintManagerUI.h"

namespace DuiLib {

namespace {

struct CStateWord {
    UINT uBit;
    const wchar_t* pszWord;
};

// The table's order, not the bits' values, fixes the order of the words: state 0x24 (disabled and
// default) gives "default, disabled" even though the disabled bit is the lower one.
constexpr CStateWord kStateWords[] = {
    {UISTATE_FOCUSABLE, L"focusable"}, {UISTATE_FOCUSED, L"focused"},   {UISTATE_DEFAULT, L"default"},
    {UISTATE_DISABLED, L"disabled"},   {UISTATE_CHECKED, L"checked"},   {UISTATE_EXPANDED, L"expanded"},
    {UISTATE_SELECTED, L"selected"},   {UISTATE_READONLY, L"readonly"},
};

// Quotes and backslashes escaped, line breaks as \n: one control stays one line.
std::wstring Quoted(const std::wstring& text) {
    // Example: a"b followed by CR LF and c comes out as "a\"b\nc", with the quote escaped and the
    // carriage return dropped.
    std::wstring out = L"\"";
    for (wchar_t ch : text) {
        if (ch == L'"' || ch == L'\\') {
            out += L'\\';
            out += ch;
        } else if (ch == L'\n') {
            out += L"\\n";
        } else if (ch != L'\r') {
            out += ch;
        }
    }
    return out + L"\"";
}

void Visit(CControlUI* control, int depth, std::wstring& out) {
    if (control == nullptr || !control->IsVisible()) return;
    const EAccessibleRole role = control->GetAccessibleRole();
    const std::wstring name = control->GetAccessibleName();
    // When no line is written, the children stay at this depth, so they take the layout control's
    // place.
    int childDepth = depth;
    if (role != EAccessibleRole::None && !(role == EAccessibleRole::Text && name.empty())) {
        // Two spaces per level; WriteAccessibleTree starts the root at depth 1, so the top
        // controls sit two spaces under the window line.
        out.append(static_cast<std::size_t>(depth) * 2, L' ');
        out += AccessibleRoleName(role);
        out += L' ';
        out += Quoted(name);
        const std::wstring state = AccessibleStateWords(control->GetAccessibleState());
        if (!state.empty()) out += L" [" + state + L"]";
        out += L'\n';
        childDepth = depth + 1;
    }
    // Only controls that answer the IContainer interface have children to walk; a leaf ends here.
    auto* container = static_cast<IContainerUI*>(control->GetInterface(L"IContainer"));
    if (container == nullptr) return;
    for (int i = 0; i < container->GetCount(); ++i) Visit(container->GetItemAt(i), childDepth, out);
}

}  // namespace

const wchar_t* AccessibleRoleName(EAccessibleRole role) {
    switch (role) {
        case EAccessibleRole::None:
            return L"";
        case EAccessibleRole::Text:
            return L"text";
        case EAccessibleRole::Link:
            return L"link";
        case EAccessibleRole::Button:
            return L"button";
        case EAccessibleRole::CheckBox:
            return L"checkbox";
        case EAccessibleRole::RadioButton:
            return L"radiobutton";
        case EAccessibleRole::ComboBox:
            return L"combobox";
        case EAccessibleRole::List:
            return L"list";
        case EAccessibleRole::ListItem:
            return L"listitem";
        case EAccessibleRole::Edit:
            return L"edit";
        case EAccessibleRole::ProgressBar:
            return L"progressbar";
    }
    return L"";
}

std::wstring AccessibleStateWords(UINT uState) {
    std::wstring words;
    for (const CStateWord& word : kStateWords) {
        if ((uState & word.uBit) == 0) continue;
        if (!words.empty()) words += L", ";
        words += word.pszWord;
    }
    return words;
}

std::wstring WriteAccessibleTree(const CPaintManagerUI& manager, const std::wstring& strTitle) {
    std::wstring out = L"window " + Quoted(strTitle) + L"\n";
    Visit(manager.GetRoot(), 1, out);
    return out;
}

}  // namespace DuiLib
