/*
 * Checks the numbers in one layout attribute against that attribute's allowed range and reports
 * the first one out of range as text. CheckLayoutNumbers picks a checker by element kind, and each
 * checker picks a range by attribute name. Attributes it doesn't know give empty text. Picture
 * attributes have only their source and dest parts checked.
 */
#include "toolkit/LayoutBounds.h"

#include <vector>

#include "toolkit/AttributeParse.h"

namespace DuiLib {

namespace {

struct Range {
    long nMin;
    long nMax;
};

constexpr Range kOffsets{-kMaxLayoutOffset, kMaxLayoutOffset};
constexpr Range kExtents{0, kMaxLayoutExtent};
constexpr Range kFontIndexes{-1, kMaxFontIndex};

// Reports only the first offending number: {10, 65536} against kExtents gives "65536 is outside
// 0..16384"; an empty list gives empty text.
std::wstring OutsideOf(const std::vector<long>& numbers, Range range) {
    for (long number : numbers) {
        if (number < range.nMin || number > range.nMax)
            return std::to_wstring(number) + L" is outside " + std::to_wstring(range.nMin) + L".." +
                   std::to_wstring(range.nMax);
    }
    return L"";
}

// Lets any attribute name ending in "image", such as "bkimage", be checked as a picture.
bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The numbers a picture attribute gives the drawing: those of its source='...' and dest='...'
// parts, split the way the drawing splits "key='value'" pairs. A plain file name has none.
std::vector<long> PictureNumbers(const std::wstring& text) {
    std::vector<long> numbers;
    for (const CQuotedPart& part : SplitQuotedParts(text)) {
        if (part.strKey != L"source" && part.strKey != L"dest") continue;
        for (long number : ParseNumbers(part.strValue)) numbers.push_back(number);
    }
    return numbers;
}

std::wstring CheckPos(const std::wstring& value) {
    std::vector<long> numbers = ParseNumbers(value);
    std::wstring wrong = OutsideOf(numbers, kOffsets);
    if (!wrong.empty()) return wrong;
    // Missing numbers count as 0, so "10,10" is read as 10,10,0,0, giving width -10, which passes;
    // only sizes that are too large are refused.
    numbers.resize(4, 0);
    // Each number already lies within ±32768, so the difference is at most 65536 and can't
    // overflow. "-32768,0,32768,20" passes the offset check but is 65536 wide, so it is refused.
    const long width = numbers[2] - numbers[0];
    const long height = numbers[3] - numbers[1];
    if (width > kMaxLayoutExtent || height > kMaxLayoutExtent)
        return L"a place of " + std::to_wstring(width) + L" by " + std::to_wstring(height) +
               L" is larger than " + std::to_wstring(kMaxLayoutExtent) + L" a side";
    return L"";
}

std::wstring CheckWindow(const std::wstring& attribute, const std::wstring& value) {
    // A size of 0 passes; it means the created size is kept.
    if (attribute == L"size" || attribute == L"roundcorner") return OutsideOf(ParseNumbers(value), kExtents);
    if (attribute == L"caption") return OutsideOf(ParseNumbers(value), kOffsets);
    return L"";
}

std::wstring CheckFont(const std::wstring& attribute, const std::wstring& value) {
    if (attribute == L"id") return OutsideOf(ParseNumbers(value), kFontIndexes);
    if (attribute == L"size") return OutsideOf(ParseNumbers(value), Range{1, kMaxFontSize});
    return L"";
}

std::wstring CheckControl(const std::wstring& attribute, const std::wstring& value) {
    if (attribute == L"pos") return CheckPos(value);
    if (attribute == L"padding" || attribute == L"inset" || attribute == L"textpadding")
        return OutsideOf(ParseNumbers(value), kOffsets);
    if (attribute == L"width" || attribute == L"height" || attribute == L"bordersize" ||
        attribute == L"childpadding" || attribute == L"itemheight" || attribute == L"dropheight")
        return OutsideOf(ParseNumbers(value), kExtents);
    if (attribute == L"font") return OutsideOf(ParseNumbers(value), kFontIndexes);
    if (attribute == L"min" || attribute == L"max" || attribute == L"value")
        return OutsideOf(ParseNumbers(value), Range{-kMaxProgressValue, kMaxProgressValue});
    if (attribute == L"maxchar") return OutsideOf(ParseNumbers(value), Range{0, kMaxEditChars});
    if (attribute == L"tabindex") return OutsideOf(ParseNumbers(value), Range{-1, kMaxLayoutExtent});
    if (EndsWith(attribute, L"image")) return OutsideOf(PictureNumbers(value), kOffsets);
    return L"";
}

}  // namespace

std::wstring CheckLayoutNumbers(LayoutElement element, const std::wstring& attribute,
                                const std::wstring& value) {
    switch (element) {
        case LayoutElement::Window:
            return CheckWindow(attribute, value);
        case LayoutElement::Font:
            return CheckFont(attribute, value);
        case LayoutElement::Control:
            return CheckControl(attribute, value);
    }
    // Reached only for a value outside the enum, which is treated as having nothing to check.
    return L"";
}

}  // namespace DuiLib
