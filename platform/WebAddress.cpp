#include "platform/WebAddress.h"

#include <cstdint>

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    // ASCII case only: the scheme is ASCII, and the locale must not decide.
    for (size_t i = 0; prefix[i] != L'\0'; ++i) {
        if (i >= text.size()) return false;
        const wchar_t c = (text[i] >= L'A' && text[i] <= L'Z') ? text[i] - L'A' + L'a' : text[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsUnsafeInAddress(wchar_t c) {
    // Beyond Unicode only where wchar_t has 32 bits; held in 32 bits so both widths compile alike.
    const uint32_t code = static_cast<uint32_t>(c);
    // Fixed ranges, not the locale's idea of a space.
    return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xA0 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) ||
           c == 0x3000 || c == 0xFEFF || (c >= 0xD800 && c <= 0xDFFF) ||
           code > 0x10FFFF;
}

bool IsWebAddress(const std::wstring& address) {
    size_t rest = 0;
    if (StartsWithNoCase(address, L"https://"))
        rest = 8;
    else if (StartsWithNoCase(address, L"http://"))
        rest = 7;
    else
        return false;
    for (wchar_t c : address) {
        if (IsUnsafeInAddress(c)) return false;
    }
    // The authority runs to the first "/", "?" or "#"; its host follows any "user@" and comes
    // before any ":port".
    const size_t end = address.find_first_of(L"/?#", rest);
    const std::wstring authority =
        address.substr(rest, end == std::wstring::npos ? std::wstring::npos : end - rest);
    const size_t at = authority.rfind(L'@');
    const std::wstring hostPort = at == std::wstring::npos ? authority : authority.substr(at + 1);
    if (hostPort.empty()) return false;
    if (hostPort[0] == L'[') {  // an IPv6 literal
        const size_t close = hostPort.find(L']');
        return close != std::wstring::npos && close > 1;
    }
    return hostPort[0] != L':';
}
