#pragma once
// The one rule for addresses the installer hands to the browser: an absolute http:// or https://
// address (scheme in any case) with a host, and no control characters or white space. Anything
// else (a local path, a file: or javascript: address, text that could read as an option) is not
// an address to open. The offline download address comes from the server, so this rule is what
// keeps a server from making the installer run or open anything local.
#include <string>

bool IsWebAddress(const std::wstring& address);

// True for the characters no address may hold: controls, spaces of every kind, and the invisible
// marks and direction overrides that make a text look like another, and what is no character.
bool IsUnsafeInAddress(wchar_t c);
