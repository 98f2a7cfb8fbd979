#pragma once
// Reads one section of an INI ("profile") file the way the Windows profile functions do:
// the entries of the section in file order, each "key=value" line as it stands (blanks at both
// ends removed), packed into a caller's buffer of a given size in wide units as a list of
// null-terminated entries closed by an empty one. Section names match without regard to case.
// The file may be UTF-8 (with or without a byte-order mark) or UTF-16LE with a mark; bytes that
// do not decode are dropped. Comment lines (";") are not entries. Only the first
// kMaxProfileFileBytes of a file are read, whoever asks: a profile may come from outside (the
// update check's answer, a skin folder anyone can write) and must not cost more than that.
// Thread-safe.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

constexpr size_t kMaxProfileFileBytes = 1 << 20;  // 1 MiB, far above any real profile

// Fills `buffer` (size `units`, at least 2) and returns the number of units written, not counting
// the final terminator; when the section does not fit, the copied block is cut, closed with two
// terminators and the result is units - 2. A missing file or section gives 0 and an empty block.
size_t GetPrivateProfileSection(const std::wstring& section, wchar_t* buffer, size_t units,
                                const std::wstring& path);

// The entries of one section as separate texts, in file order, for callers that need no buffer
// rule. A missing file or section gives an empty list.
std::vector<std::wstring> ReadProfileSectionLines(const std::wstring& section, const std::wstring& path);
// The same, from a file's bytes that the caller read (and checked) itself.
std::vector<std::wstring> ParseProfileSectionLines(const std::wstring& section, const std::string& bytes);

}  // namespace platform
