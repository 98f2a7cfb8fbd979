/*
 * Turns attribute text into numbers, rectangles, sizes, colours, alignment flags and key='value'
 * parts. ParseNumbers underlies ParseInt, ParseRect and ParseSize: it takes every decimal integer
 * in the text and skips everything else, so the separators between numbers do not matter. Colours
 * need a # or 0x prefix and six or eight hex digits. Alignment words change the flags passed in
 * rather than starting from zero.
 */
#include "toolkit/AttributeParse.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace DuiLib {

namespace {

// Splits on commas, spaces and bars, lowercases each word and drops empty runs: "Left,,TOP" gives
// left and top.
std::vector<std::wstring> Words(const std::wstring& text) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : text) {
        if (c == L',' || c == L' ' || c == L'|') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += static_cast<wchar_t>(std::towlower(c));
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

std::vector<long> ParseNumbers(const std::wstring& text) {
    std::vector<long> numbers;
    const wchar_t* p = text.c_str();
    while (*p != L'\0') {
        wchar_t* end = nullptr;
        const long value = std::wcstol(p, &end, 10);
        // wcstol accepts a sign, so "10,-20 x30" gives 10, -20 and 30, while a character that
        // starts no number is skipped one at a time.
        if (end == p) {
            ++p;
            continue;
        }
        // Beyond the int range a number only saturates, so that narrowing keeps its sign and size.
        numbers.push_back(std::clamp<long>(value, INT_MIN, INT_MAX));
        p = end;
    }
    return numbers;
}

int ParseInt(const std::wstring& text) {
    auto numbers = ParseNumbers(text);
    return numbers.empty() ? 0 : static_cast<int>(numbers[0]);
}

// Exact and case-sensitive: "TRUE" or "yes" give false.
bool ParseBool(const std::wstring& text) {
    return text == L"true" || text == L"1";
}

RECT ParseRect(const std::wstring& text) {
    auto n = ParseNumbers(text);
    // Missing numbers become 0 and extra ones are ignored: "1,2" gives {1, 2, 0, 0}.
    n.resize(4, 0);
    return RECT{static_cast<LONG>(n[0]), static_cast<LONG>(n[1]), static_cast<LONG>(n[2]),
                static_cast<LONG>(n[3])};
}

SIZE ParseSize(const std::wstring& text) {
    auto n = ParseNumbers(text);
    n.resize(2, 0);
    return SIZE{static_cast<LONG>(n[0]), static_cast<LONG>(n[1])};
}

// On a false return, dwColor is left unchanged.
bool ParseColor(const std::wstring& text, DWORD& dwColor) {
    std::wstring digits = text;
    if (!digits.empty() && digits[0] == L'#') {
        digits = digits.substr(1);
    } else if (digits.size() > 2 && digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X')) {
        digits = digits.substr(2);
    } else {
        return false;
    }
    if (digits.size() != 6 && digits.size() != 8) return false;
    for (wchar_t c : digits) {
        if (!std::iswxdigit(c)) return false;
    }
    dwColor = static_cast<DWORD>(std::wcstoul(digits.c_str(), nullptr, 16));
    // Six digits get a full alpha byte: "#102030" gives 0xFF102030.
    if (digits.size() == 6) dwColor |= 0xFF000000u;
    return true;
}

// Words apply in order, and a later one wins on its axis: "center left" clears both center and
// right. Flags the words do not name keep their value from uCurrent.
UINT ParseAlign(const std::wstring& text, UINT uCurrent) {
    UINT align = uCurrent;
    for (const std::wstring& word : Words(text)) {
        if (word == L"left") align &= ~(DT_CENTER | DT_RIGHT);
        if (word == L"center") align = (align & ~DT_RIGHT) | DT_CENTER;
        if (word == L"right") align = (align & ~DT_CENTER) | DT_RIGHT;
        if (word == L"top") align &= ~(DT_VCENTER | DT_BOTTOM);
        if (word == L"vcenter") align = (align & ~DT_BOTTOM) | DT_VCENTER;
        if (word == L"bottom") align = (align & ~DT_VCENTER) | DT_BOTTOM;
    }
    return align;
}

std::vector<CQuotedPart> SplitQuotedParts(const std::wstring& text) {
    std::vector<CQuotedPart> parts;
    if (text.find(L'\'') == std::wstring::npos) return parts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eq = text.find(L'=', pos);
        if (eq == std::wstring::npos) break;
        const std::size_t open = text.find(L'\'', eq);
        // The key runs from pos to '=', and the value lies between the next two quotes:
        // "file='a.png' corner='1,2'" gives (file, a.png) and (corner, 1,2). A missing quote stops
        // the scan, keeping the parts found so far.
        const std::size_t close = open == std::wstring::npos ? open : text.find(L'\'', open + 1);
        if (close == std::wstring::npos) break;
        std::wstring key = text.substr(pos, eq - pos);
        key.erase(0, key.find_first_not_of(L" \t"));
        key.erase(key.find_last_not_of(L" \t") + 1);
        parts.push_back({std::move(key), text.substr(open + 1, close - open - 1)});
        pos = close + 1;
    }
    return parts;
}

}  // namespace DuiLib
