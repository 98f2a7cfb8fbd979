#pragma once
// The one rule for addresses the installer hands to the browser: an absolute http:// or https://
// address (scheme in any case) with a host, and no control characters or white space. Anything
// else (a local path, a file: or javascript: address, text that could read as an option) is not
// an address to open. The offline download address comes from the server, so this rule is what
// keeps a server from making the installer run or open anything local.
//
// What reaches the shell is the address in RFC 3986's characters alone: a browser's registered
// command line ("%1" in quotes) must not be handed a quote, and nothing else outside the RFC's set
// may reach a handler that parses its own way. So a host label in another script becomes its
// IDNA ("xn--") form, and in the path, query and fragment every other character is
// percent-encoded (non-ASCII as its UTF-8 bytes); text that cannot be put so is refused.
#include <string>

bool IsWebAddress(const std::wstring& address);

// The address as it goes to the shell (see above); empty text when IsWebAddress refuses it.
std::wstring ShellReadyWebAddress(const std::wstring& address);

// True for the characters no address may hold: controls, spaces of every kind, and the invisible
// marks and direction overrides that make a text look like another, and what is no character.
bool IsUnsafeInAddress(wchar_t c);
