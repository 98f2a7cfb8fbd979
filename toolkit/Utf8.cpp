/*
 * Converts between wide text and UTF-8 by hand, one code point at a time: ToUtf8 joins surrogate
 * pairs and encodes each code point with Append, and FromUtf8 decodes lead and continuation bytes
 * and writes each code point with AppendWide. Each bad unit becomes U+FFFD and decoding goes on,
 * except that a sequence cut off at the end stops the output there.
 */
#include "toolkit/Utf8.h"

namespace toolkit {

namespace {

void Append(std::string& out, char32_t cp) {
    // Lone surrogates and values past U+10FFFF have no UTF-8 form and are replaced.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Example: U+00E9 gives 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One code point into wide text: a surrogate pair where wchar_t holds 2 bytes (Windows).
void AppendWide(std::wstring& out, char32_t cp) {
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
        // Example: U+1F600 gives 0xD83D then 0xDE00.
        out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        out += static_cast<wchar_t>(cp);
    }
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = static_cast<char32_t>(text[i]);
        // A surrogate pair is one code point, whatever the width of wchar_t.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                Append(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A high surrogate without a low one after it reaches here on its own, and Append writes
        // U+FFFD for it.
        Append(out, c);
    }
    return out;
}

std::wstring FromUtf8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // A stray continuation byte, or a lead of 0xF8 and above, gives one U+FFFD and skips
            // one byte.
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        // Example: a text ending in 0xE2 0x82 has too few bytes for its lead, so one U+FFFD is
        // written and decoding ends.
        if (i + extra >= text.size()) {  // cut off at the end
            out += static_cast<wchar_t>(0xFFFD);
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out += static_cast<wchar_t>(0xFFFD);
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a new lead: 0xC3 then 'A' gives U+FFFD then 'A'.
            ++i;
            continue;
        }
        AppendWide(out, cp);
        i += extra + 1;
    }
    return out;
}

}  // namespace toolkit
