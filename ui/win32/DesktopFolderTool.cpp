// No separate folder tool on Windows: the installer's own folder dialog stands in until the
// system's folder picker takes its place.
#include "ui/DesktopFolderTool.h"

std::optional<bool> ChooseWithDesktopTool(HWND, const std::wstring&, const std::wstring&, std::wstring&) {
    return std::nullopt;
}
