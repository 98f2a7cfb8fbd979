#pragma once
// Command lines in the Windows form: one string that the started program splits into its
// arguments by the rules of the C runtime. A program started here receives the arguments that a
// Windows program would see for the same string, so quoted paths with spaces arrive whole.
// Every function is pure and thread-safe.
#include <string>
#include <vector>

namespace platform {

// Splits a whole command line. In the first argument (the program) quotes only open and close
// quoting, with no escapes; it ends at the first blank outside quotes. Empty text gives an empty list.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

// Splits a parameter string (everything after the program) by the rules for the arguments after
// the first: blanks separate outside quotes; 2n backslashes before a quote give n backslashes and
// the quote opens or closes quoting; 2n+1 give n backslashes and a literal quote; inside quotes a
// doubled quote gives a literal quote; backslashes not before a quote stay as they are.
std::vector<std::wstring> SplitArguments(const std::wstring& parameters);

// The text in double quotes so that SplitArguments gives it back unchanged: inner quotes and the
// backslashes before them or before the closing quote are escaped. Ordinary paths come out as
// the plain text in quotes.
std::wstring QuoteArgument(const std::wstring& text);

}  // namespace platform
