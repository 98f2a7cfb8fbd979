#pragma once
// What a control tells assistive technology: its role, its name (the text a person reads, in
// the window's language) and its state. Every control answers through this one interface; a
// bridge to a screen reader (AT-SPI, UI Automation) reads the same answers. UI thread only.
#include <string>

#include "toolkit/WinDef.h"

namespace DuiLib {

enum class EAccessibleRole {
    None,  // layout only: its children stand in its place
    Text,
    Link,
    Button,
    CheckBox,
    RadioButton,
    ComboBox,
    List,
    ListItem,
    Edit,
    ProgressBar,
};

// State bits.
inline constexpr UINT UISTATE_FOCUSABLE = 0x01;
inline constexpr UINT UISTATE_FOCUSED = 0x02;
inline constexpr UINT UISTATE_DISABLED = 0x04;
inline constexpr UINT UISTATE_CHECKED = 0x08;
inline constexpr UINT UISTATE_EXPANDED = 0x10;
inline constexpr UINT UISTATE_DEFAULT = 0x20;
inline constexpr UINT UISTATE_READONLY = 0x40;
inline constexpr UINT UISTATE_SELECTED = 0x80;

class IAccessibleUI {
public:
    virtual ~IAccessibleUI() = default;
    virtual EAccessibleRole GetAccessibleRole() const = 0;
    virtual std::wstring GetAccessibleName() const = 0;
    virtual UINT GetAccessibleState() const = 0;
};

}  // namespace DuiLib
