/*
 * Turns an http or https address into a form to hand to the shell, or empty text when it cannot be
 * one. ShellReadyWebAddress keeps the scheme as typed and decodes the rest into code points,
 * refusing lone surrogates and whatever IsUnsafeInAddress lists. It splits off the authority at
 * the first "/", "?" or "#" and hands it to PutAuthority, which checks user info and port and
 * gives a named host to PutRegName for its Punycode labels. PutRest then percent-encodes the path,
 * query and fragment as UTF-8, and IsWebAddress is true exactly when the result is not empty.
 */
#include "platform/WebAddress.h"

#include <cstdint>
#include <vector>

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

bool IsUnsafeCodePoint(uint32_t cp) {
    // Through IsUnsafeInAddress where wchar_t holds the value; beyond 16 bits only the end of
    // Unicode matters.
    if (cp > 0xFFFF) return cp > 0x10FFFF;
    return IsUnsafeInAddress(static_cast<wchar_t>(cp));
}

// The code points of the text; false for a lone surrogate or anything unsafe in an address.
bool SafeCodePoints(const std::wstring& text, std::vector<uint32_t>& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = static_cast<uint32_t>(text[i]);
        // On 16-bit wchar_t a high surrogate followed by a low one is joined: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate stays as it is, and
        // IsUnsafeCodePoint then refuses it.
        if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            const uint32_t low = static_cast<uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (IsUnsafeCodePoint(cp)) return false;
        out.push_back(cp);
    }
    return true;
}

bool IsAlnum(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsHex(uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsUnreserved(uint32_t c) {
    return IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelim(uint32_t c) {
    return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' ||
           c == ',' || c == ';' || c == '=';
}

// "%" and two hex digits at `i`.
bool IsPercentEscape(const std::vector<uint32_t>& cps, size_t i) {
    // The size check keeps both digit reads in range; a trailing "%" or "%4" is not an escape.
    return cps[i] == '%' && i + 2 < cps.size() && IsHex(cps[i + 1]) && IsHex(cps[i + 2]);
}

void AppendEscaped(std::wstring& out, uint8_t byte) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    out += L'%';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// Encodes the code point as UTF-8 and escapes each byte: U+00E9 is C3 A9, so "%C3%A9". Only code
// points that passed SafeCodePoints arrive here, so four bytes are the most.
void AppendUtf8Escaped(std::wstring& out, uint32_t cp) {
    if (cp < 0x80) {
        AppendEscaped(out, static_cast<uint8_t>(cp));
    } else if (cp < 0x800) {
        AppendEscaped(out, static_cast<uint8_t>(0xC0 | (cp >> 6)));
        AppendEscaped(out, static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        AppendEscaped(out, static_cast<uint8_t>(0xE0 | (cp >> 12)));
        AppendEscaped(out, static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        AppendEscaped(out, static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else {
        AppendEscaped(out, static_cast<uint8_t>(0xF0 | (cp >> 18)));
        AppendEscaped(out, static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
        AppendEscaped(out, static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        AppendEscaped(out, static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    }
}

// RFC 3492 with the IDNA parameters; false when the label is too long to encode.
bool Punycode(const std::vector<uint32_t>& label, std::wstring& out) {
    constexpr uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
    auto digit = [](uint32_t d) { return static_cast<wchar_t>(d < 26 ? L'a' + d : L'0' + (d - 26)); };
    // Damps delta by 700 after the first encoded point and by 2 after the others, adds delta
    // divided by the points handled, then counts the divisions by 35 that bring it to 455 or
    // below.
    auto adapt = [&](uint32_t delta, uint32_t points, bool first) {
        delta = first ? delta / kDamp : delta / 2;
        delta += delta / points;
        uint32_t k = 0;
        while (delta > ((kBase - kTMin) * kTMax) / 2) {
            delta /= kBase - kTMin;
            k += kBase;
        }
        return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
    };
    if (label.size() > 63) return false;
    uint32_t handled = 0;
    // Basic code points are copied first, in order, then a "-" when there were any: "bücher"
    // starts as "bcher-".
    for (uint32_t cp : label) {
        if (cp < 0x80) {
            out += static_cast<wchar_t>(cp);
            ++handled;
        }
    }
    const uint32_t basic = handled;
    if (basic > 0) out += L'-';
    uint32_t n = 0x80, delta = 0, bias = 72;
    // Each round takes the smallest code point not yet handled and advances delta by the distance
    // to it times the handled count plus one, refusing where that would pass 32 bits.
    while (handled < label.size()) {
        uint32_t next = UINT32_MAX;
        for (uint32_t cp : label)
            if (cp >= n && cp < next) next = cp;
        if (next - n > (UINT32_MAX - delta) / (handled + 1)) return false;
        delta += (next - n) * (handled + 1);
        n = next;
        for (uint32_t cp : label) {
            // Each smaller code point adds one to delta; a wrap to zero is treated as overflow.
            if (cp < n && ++delta == 0) return false;
            if (cp != n) continue;
            uint32_t q = delta;
            // Writes delta as a variable-length number: digits at or above threshold t carry on,
            // the first below it ends, with t clamped to 1 through 26 around the bias.
            for (uint32_t k = kBase;; k += kBase) {
                const uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
                if (q < t) break;
                out += digit(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            out += digit(q);
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return true;
}

// The host of a reg-name: labels of letters, digits and the RFC's other host characters, and
// labels in other scripts in their "xn--" form. False for what cannot be a host.
bool PutRegName(const std::vector<uint32_t>& host, std::wstring& out) {
    // Characters collect into a label until a "." or the end; flush writes an ASCII label as it is
    // and any other as "xn--" and its Punycode, so "bücher.de" becomes "xn--bcher-kva.de".
    std::vector<uint32_t> label;
    auto flush = [&]() {
        bool ascii = true;
        for (uint32_t c : label) ascii = ascii && c < 0x80;
        if (ascii) {
            for (uint32_t c : label) out += static_cast<wchar_t>(c);
        } else {
            for (uint32_t c : label)
                if (c == '%') return false;  // an escape in a label of another script: no host
            out += L"xn--";
            if (!Punycode(label, out)) return false;
        }
        label.clear();
        return true;
    };
    for (size_t i = 0; i < host.size(); ++i) {
        const uint32_t c = host[i];
        if (c == '.') {
            if (!flush()) return false;
            out += L'.';
        } else if (c >= 0x80 || IsUnreserved(c) || IsSubDelim(c)) {
            label.push_back(c);
        } else if (IsPercentEscape(host, i)) {
            label.insert(label.end(), {host[i], host[i + 1], host[i + 2]});
            i += 2;
        } else {
            return false;
        }
    }
    return flush();
}

// [host]:port, host:port or host, with an optional "user@" before; false when not so.
bool PutAuthority(const std::vector<uint32_t>& authority, std::wstring& out) {
    // The last "@" splits user info from host, so "a@b@c" gives user info "a@b", which is then
    // refused for its "@".
    size_t at = authority.size();
    for (size_t i = 0; i < authority.size(); ++i)
        if (authority[i] == '@') at = i;
    size_t hostStart = 0;
    if (at != authority.size()) {
        for (size_t i = 0; i < at; ++i) {
            const uint32_t c = authority[i];
            if (IsPercentEscape(authority, i)) {
                out.append(
                    {L'%', static_cast<wchar_t>(authority[i + 1]), static_cast<wchar_t>(authority[i + 2])});
                i += 2;
            } else if (IsUnreserved(c) || IsSubDelim(c) || c == ':') {
                out += static_cast<wchar_t>(c);
            } else {
                return false;
            }
        }
        out += L'@';
        hostStart = at + 1;
    }
    if (hostStart >= authority.size()) return false;
    size_t hostEnd = authority.size();
    // A bracketed literal is checked only for hex digits, ":" and "."; "[]" and an unclosed "["
    // are refused, and after "]" only a port may follow.
    if (authority[hostStart] == '[') {  // an IPv6 literal
        size_t close = hostStart + 1;
        while (close < authority.size() && authority[close] != ']') {
            const uint32_t c = authority[close];
            if (!(IsHex(c) || c == ':' || c == '.')) return false;
            ++close;
        }
        if (close >= authority.size() || close == hostStart + 1) return false;
        for (size_t i = hostStart; i <= close; ++i) out += static_cast<wchar_t>(authority[i]);
        hostEnd = close + 1;
        if (hostEnd < authority.size() && authority[hostEnd] != ':') return false;
    } else {
        // Without brackets the host runs to the first ":", so "example.com:8080" gives host
        // "example.com" and port ":8080".
        for (size_t i = hostStart; i < authority.size(); ++i)
            if (authority[i] == ':') {
                hostEnd = i;
                break;
            }
        if (hostEnd == hostStart) return false;
        const std::vector<uint32_t> host(authority.begin() + static_cast<std::ptrdiff_t>(hostStart),
                                         authority.begin() + static_cast<std::ptrdiff_t>(hostEnd));
        if (!PutRegName(host, out)) return false;
    }
    // The ":" at hostEnd is copied; every later character must be a digit, and an empty port as in
    // "host:" passes.
    for (size_t i = hostEnd; i < authority.size(); ++i) {  // ":" and the port's digits
        const uint32_t c = authority[i];
        if (i > hostEnd && !(c >= '0' && c <= '9')) return false;
        out += static_cast<wchar_t>(c);
    }
    return true;
}

// The path, query and fragment: RFC 3986's characters as they are, a fragment's "#" once, and
// every other character percent-encoded.
void PutRest(const std::vector<uint32_t>& rest, std::wstring& out) {
    // Only the first "#" starts the fragment; a later one becomes "%23". A valid escape is kept,
    // any other "%" becomes "%25", and "é" becomes "%C3%A9".
    bool inFragment = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const uint32_t c = rest[i];
        if (IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '?' ||
            IsPercentEscape(rest, i)) {
            out += static_cast<wchar_t>(c);
        } else if (c == '#' && !inFragment) {
            inFragment = true;
            out += L'#';
        } else {
            AppendUtf8Escaped(out, c);
        }
    }
}

}  // namespace

// Refuses controls, space, the listed Unicode space, separator and format ranges, the byte-order
// mark, surrogates and values past Unicode.
bool IsUnsafeInAddress(wchar_t c) {
    // Beyond Unicode only where wchar_t has 32 bits; held in 32 bits so both widths compile alike.
    const uint32_t code = static_cast<uint32_t>(c);
    // Fixed ranges, not the locale's idea of a space.
    return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xA0 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) ||
           c == 0x3000 || c == 0xFEFF || (c >= 0xD800 && c <= 0xDFFF) || code > 0x10FFFF;
}

std::wstring ShellReadyWebAddress(const std::wstring& address) {
    size_t schemeEnd = 0;
    if (StartsWithNoCase(address, L"https://"))
        schemeEnd = 8;
    else if (StartsWithNoCase(address, L"http://"))
        schemeEnd = 7;
    else
        return L"";
    std::vector<uint32_t> cps;
    // A space, control character or lone surrogate after the scheme refuses the whole address
    // rather than being escaped.
    if (!SafeCodePoints(address.substr(schemeEnd), cps)) return L"";
    // The authority runs to the first "/", "?" or "#".
    size_t end = 0;
    while (end < cps.size() && cps[end] != '/' && cps[end] != '?' && cps[end] != '#') ++end;
    std::wstring out = address.substr(0, schemeEnd);
    if (!PutAuthority(std::vector<uint32_t>(cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(end)),
                      out))
        return L"";
    PutRest(std::vector<uint32_t>(cps.begin() + static_cast<std::ptrdiff_t>(end), cps.end()), out);
    return out;
}

bool IsWebAddress(const std::wstring& address) {
    return !ShellReadyWebAddress(address).empty();
}
