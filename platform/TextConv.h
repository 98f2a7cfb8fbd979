#pragma once
// Text conversion between the wide texts of paths and window texts and the 8-bit texts of
// addresses, catalogue texts and file contents. On Linux the "system code page" is UTF-8, so
// the ANSI and UTF-8 pairs convert the same way; both exist because callers mean different things.
// Every function is thread-safe and returns empty text when the input does not convert.
#include <string>

namespace platform {

// Wide text to the system's 8-bit encoding; empty text on failure.
std::string WideToAnsi(const std::wstring& text);
// System 8-bit text to wide text; empty text on failure.
std::wstring AnsiToWide(const std::string& text);

// Wide text to UTF-8. On failure the error is written to standard output and the result is empty.
std::string WideToUtf8(const std::wstring& text);
// UTF-8 to wide text. On failure the error is written to standard output and the result is empty.
std::wstring Utf8ToWide(const std::string& text);

// UTF-8 to wide text, replacing what does not decode instead of failing (for reading files
// whose encoding is not under our control).
std::wstring Utf8ToWideLenient(const std::string& text);

// The text of a file whose encoding is UTF-16LE with a byte-order mark, or UTF-8 with or without
// one; what does not decode is dropped.
std::wstring DecodeTextFile(const std::string& bytes);

}  // namespace platform
