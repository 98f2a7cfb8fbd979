#pragma once
// The lines of a window's accessible tree (toolkit/AccessibleTree.h) that a screen reader could
// not name: a button, or any control that takes the focus, whose name is empty.
#include <sstream>
#include <string>
#include <vector>

namespace uitest {

inline std::vector<std::wstring> UnnamedControls(const std::wstring& tree) {
    std::vector<std::wstring> unnamed;
    std::wistringstream lines(tree);
    std::wstring line;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(L' ');
        if (start == std::wstring::npos) continue;
        const std::size_t roleEnd = line.find(L' ', start);
        if (roleEnd == std::wstring::npos) continue;
        const std::wstring role = line.substr(start, roleEnd - start);
        // An empty name is written "" (a quote inside a name is escaped).
        const std::wstring rest = line.substr(roleEnd);
        if (rest != L" \"\"" && rest.compare(0, 4, L" \"\" ") != 0) continue;
        if (role == L"button" || rest.find(L"focusable") != std::wstring::npos) unnamed.push_back(line);
    }
    return unnamed;
}

}  // namespace uitest
