// Text laid out by GDI+: one line measured and drawn with the same format, fitted text (wrapped
// or cut with an ellipsis) laid out by GDI+ in the box's width, and caret positions in UTF-16.
#include <cmath>

#include "toolkit/gdiplus/GdipSession.h"

namespace toolkit::gdip {

namespace {

bool InsidePair(const std::wstring& text, std::size_t index) {
    // True when index falls between a high surrogate and the low surrogate after it. For example,
    // with "a" followed by a two-unit emoji, index 2 is inside the pair.
    return index > 0 && index < text.size() && text[index - 1] >= 0xD800 && text[index - 1] <= 0xDBFF &&
           text[index] >= 0xDC00 && text[index] <= 0xDFFF;
}

std::unique_ptr<Gdiplus::StringFormat> OneLineFormat() {
    auto format = LineFormat();
    format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap);
    return format;
}

Gdiplus::RectF LineBounds(Gdiplus::Graphics& graphics, const Gdiplus::Font& font, const std::wstring& text,
                          std::size_t length) {
    Gdiplus::RectF bounds;
    // A zero length returns an empty rectangle without calling MeasureString.
    if (length == 0) return bounds;
    const auto format = OneLineFormat();
    graphics.MeasureString(text.c_str(), static_cast<INT>(length), &font, Gdiplus::PointF(0, 0), format.get(),
                           &bounds);
    return bounds;
}

// GDI+'s own ellipsis trimming does nothing under Wine, so the ellipsis is placed here, the same
// on both: the longest start of the text (whole characters, trailing spaces dropped) that fits
// with the ellipsis after it, on one line or in the box's lines.
std::wstring WithEllipsis(Gdiplus::Graphics& graphics, const Gdiplus::Font& font, const std::wstring& text,
                          int width, int height, const Gdiplus::StringFormat& wrapFormat, bool wrap) {
    const auto fits = [&](const std::wstring& candidate) {
        // The 0.01 margin absorbs float rounding, so a text measuring exactly the box still fits.
        // In wrap mode the text is laid out in the box width with an almost unbounded height, and
        // only the resulting height is compared.
        if (!wrap) return LineBounds(graphics, font, candidate, candidate.size()).Width <= width + 0.01f;
        Gdiplus::RectF bounds;
        graphics.MeasureString(candidate.c_str(), static_cast<INT>(candidate.size()), &font,
                               Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width), 1000000.0f),
                               &wrapFormat, &bounds);
        return bounds.Height <= height + 0.01f;
    };
    if (fits(text)) return text;
    const auto candidate = [&text](std::size_t length) {
        // Backs off one unit rather than split a surrogate pair, then drops trailing spaces and
        // tabs before the ellipsis.
        if (InsidePair(text, length)) --length;
        std::wstring start = text.substr(0, length);
        while (!start.empty() && (start.back() == L' ' || start.back() == L'\t')) start.pop_back();
        return start + L'\u2026';
    };
    std::size_t low = 0;
    // Binary search for the longest prefix that fits, within 0 to size - 1, since the whole text
    // is already known not to fit. Rounding middle up always moves low forward. If nothing fits,
    // low stays 0 and only the ellipsis is returned.
    std::size_t high = text.size() - 1;
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (fits(candidate(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return candidate(low);
}

}  // namespace

void MeasureLine(const FontSpec& font, const std::wstring& text, int& width, int& height) {
    width = 0;
    height = 0;
    // Width and height stay 0 for empty text or when no font can be made.
    if (text.empty()) return;
    const Gdiplus::Font* made = MakeFont(font, text);
    if (!made) return;
    const Gdiplus::RectF bounds = LineBounds(MeasuringGraphics(), *made, text, text.size());
    // Rounds up, so 41.2 becomes 42 and the text is never reported narrower than it draws.
    width = static_cast<int>(std::ceil(bounds.Width));
    height = static_cast<int>(std::ceil(bounds.Height));
}

int OffsetOfIndex(const FontSpec& font, const std::wstring& text, int nIndex) {
    if (text.empty() || nIndex <= 0) return 0;
    std::size_t index = static_cast<std::size_t>(nIndex);
    if (index > text.size()) index = text.size();
    if (InsidePair(text, index)) ++index;
    const Gdiplus::Font* made = MakeFont(font, text);  // the face of the whole text, as it is drawn
    if (!made) return 0;
    const Gdiplus::RectF bounds = LineBounds(MeasuringGraphics(), *made, text, index);
    // The end of the text rounds up, to match MeasureLine's width. Inner boundaries round to
    // nearest, so 17.5 becomes 18.
    return index == text.size() ? static_cast<int>(std::ceil(bounds.Width))
                                : static_cast<int>(std::lround(bounds.Width));
}

int IndexAtOffset(const FontSpec& font, const std::wstring& text, int x) {
    if (text.empty() || x <= 0) return 0;
    const Gdiplus::Font* made = MakeFont(font, text);
    if (!made) return 0;
    Gdiplus::Graphics& graphics = MeasuringGraphics();
    std::size_t best = 0;
    // Starting with distance x makes index 0 win unless a boundary lies closer. With boundaries at
    // 8 and 15 and x = 12, the distances are 4 and 3, so index 2 is chosen. On a tie the earlier
    // boundary is kept.
    double bestDistance = x;
    for (std::size_t index = 1; index <= text.size(); ++index) {
        // Skipping boundaries inside pairs means a caret can never land between two surrogates.
        if (InsidePair(text, index)) continue;
        const double offset = LineBounds(graphics, *made, text, index).Width;
        const double distance = std::fabs(offset - x);
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
        if (offset > x) break;  // further boundaries only get further away
    }
    return static_cast<int>(best);
}

void DrawTextOn(Gdiplus::Graphics& graphics, const FontSpec& font, const std::wstring& text, const Box& box,
                std::uint32_t argb, const TextFormat& format) {
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (text.empty() || width <= 0 || height <= 0) return;
    const Gdiplus::Font* made = MakeFont(font, text);
    if (!made) return;
    // The save and restore keep the text settings and the clip to this call.
    const Gdiplus::GraphicsState state = graphics.Save();
    PrepareForText(graphics);
    graphics.IntersectClip(
        Gdiplus::RectF(static_cast<Gdiplus::REAL>(box.left), static_cast<Gdiplus::REAL>(box.top),
                       static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height)));
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    const INT length = static_cast<INT>(text.size());
    if (!format.wrap && !format.ellipsis) {
        // One line placed by its measured size, as the other build does.
        const Gdiplus::RectF bounds = LineBounds(graphics, *made, text, text.size());
        const int w = static_cast<int>(std::ceil(bounds.Width));
        const int h = static_cast<int>(std::ceil(bounds.Height));
        double x = box.left;
        if (format.horizontal == 1) x += (width - w) / 2.0;
        if (format.horizontal == 2) x += width - w;
        double y = box.top;
        if (format.vertical == 1) y += (height - h) / 2.0;
        if (format.vertical == 2) y += height - h;
        const auto lineFormat = OneLineFormat();
        graphics.DrawString(text.c_str(), length, made,
                            Gdiplus::PointF(static_cast<Gdiplus::REAL>(static_cast<int>(x)),
                                            static_cast<Gdiplus::REAL>(static_cast<int>(y))),
                            lineFormat.get(), &brush);
    } else {
        auto fitted = LineFormat();
        INT flags = fitted->GetFormatFlags();
        if (!format.wrap) flags |= Gdiplus::StringFormatFlagsNoWrap;
        // Wrapped and cut: only whole lines in the box (the ellipsis ends the last one).
        if (format.wrap && format.ellipsis) flags |= Gdiplus::StringFormatFlagsLineLimit;
        fitted->SetFormatFlags(flags);
        fitted->SetAlignment(format.horizontal == 1   ? Gdiplus::StringAlignmentCenter
                             : format.horizontal == 2 ? Gdiplus::StringAlignmentFar
                                                      : Gdiplus::StringAlignmentNear);
        // GDI+ trimming stays off because WithEllipsis has already cut the text.
        fitted->SetTrimming(Gdiplus::StringTrimmingNone);
        const std::wstring shown =
            format.ellipsis ? WithEllipsis(graphics, *made, text, width, height, *fitted, format.wrap) : text;
        const Gdiplus::REAL layoutHeight =
            format.wrap && format.ellipsis ? static_cast<Gdiplus::REAL>(height) : 1000000.0f;
        Gdiplus::RectF layout(0, 0, static_cast<Gdiplus::REAL>(width), layoutHeight);
        Gdiplus::RectF bounds;
        graphics.MeasureString(shown.c_str(), static_cast<INT>(shown.size()), made, layout, fitted.get(),
                               &bounds);
        const int h = static_cast<int>(std::ceil(bounds.Height));
        double y = box.top;
        if (format.vertical == 1) y += (height - h) / 2.0;
        if (format.vertical == 2) y += height - h;
        layout.X = static_cast<Gdiplus::REAL>(box.left);
        layout.Y = static_cast<Gdiplus::REAL>(static_cast<int>(y));
        graphics.DrawString(shown.c_str(), static_cast<INT>(shown.size()), made, layout, fitted.get(),
                            &brush);
    }
    graphics.Restore(state);
}

}  // namespace toolkit::gdip
