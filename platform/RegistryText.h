#pragma once
// The registry-export text format ("Windows Registry Editor Version 5.00"): keys in brackets,
// "name"="text" with \\ and \" escapes, @ for the default value, dword:xxxxxxxx for numbers;
// other value types are kept in their export form so a rewrite loses nothing.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace platform {

struct RegKeyNode {
    std::wstring path;  // full path with the hive name, as written in the brackets
    std::vector<std::pair<std::wstring, RegValue>> values;  // in file order; names as written
};

struct RegHiveText {
    std::vector<RegKeyNode> keys;  // in file order
};

// Parses a whole file (UTF-8 with or without mark, or UTF-16LE with mark). Returns nothing when
// the text is not a complete, well-formed export (wrong header, unterminated string, broken line).
std::optional<RegHiveText> ParseRegistryText(const std::string& bytes);

// Writes the export form in UTF-8.
std::string FormatRegistryText(const RegHiveText& hive);

}  // namespace platform
