// The GDI+ session and the pieces the GDI+ files share.
#include "toolkit/gdiplus/GdipSession.h"

#include <mutex>
#include <unordered_map>

namespace toolkit::gdip {

namespace {

// When the cache holds this many fonts, it is emptied before the next font is added.
constexpr std::size_t kFontCapacity = 64;

// Fonts made, by face, size and style; the text renderer's lock guards them.
std::unordered_map<std::wstring, std::unique_ptr<Gdiplus::Font>>& Fonts() {
    static auto* fonts =
        new std::unordered_map<std::wstring, std::unique_ptr<Gdiplus::Font>>();  // lives to the end
    return *fonts;
}

}  // namespace

bool Started() {
    // call_once lets the first caller on any thread start GDI+. If startup fails, false stays for
    // the rest of the process and no retry is made.
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        // The token is dropped because GdiplusShutdown is never called.
        ULONG_PTR token = 0;
        // Never shut down: pictures and fonts may live until the process ends.
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return started;
}

std::unique_ptr<Gdiplus::Bitmap> WrapPixels(const Pixels& pixels) {
    // The row stride is width * 4 bytes. For example, a 100-pixel row is 400 bytes, matching the
    // Pixels layout.
    if (!Started() || pixels.bits == nullptr || pixels.width <= 0 || pixels.height <= 0) return nullptr;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(
        pixels.width, pixels.height, pixels.width * 4,
        pixels.opaque ? PixelFormat32bppRGB : PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.bits));
    if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
    return bitmap;
}

const Gdiplus::Font* MakeFont(const FontSpec& font, const std::wstring& text) {
    if (!Started()) return nullptr;
    auto* fonts = &Fonts();
    INT style = Gdiplus::FontStyleRegular;
    if (font.bold) style |= Gdiplus::FontStyleBold;
    if (font.italic) style |= Gdiplus::FontStyleItalic;
    if (font.underline) style |= Gdiplus::FontStyleUnderline;
    const Gdiplus::REAL size = static_cast<Gdiplus::REAL>(font.size > 0 ? font.size : 1);
    const std::wstring face = ChooseFace(font, text);
    // Two requests share a font only when face, requested size and style all match. For example,
    // bold italic gives style 3, so the key ends "|3".
    const std::wstring key = face + L'|' + std::to_wstring(font.size) + L'|' + std::to_wstring(style);
    auto found = fonts->find(key);
    if (found != fonts->end()) return found->second.get();
    auto made = std::make_unique<Gdiplus::Font>(face.c_str(), size, style, Gdiplus::UnitPixel);
    if (made->GetLastStatus() != Gdiplus::Ok) {
        // A face without this style (a bold-less family): GDI+'s own sans-serif face.
        made = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), size, style,
                                               Gdiplus::UnitPixel);
        if (made->GetLastStatus() != Gdiplus::Ok) return nullptr;
    }
    // Emptying the cache deletes every font it held. Pointers returned earlier are then invalid,
    // which is why a result is only good until the next call.
    if (fonts->size() >= kFontCapacity) fonts->clear();
    return fonts->emplace(key, std::move(made)).first->second.get();
}

void ForgetFonts() {
    // Also deletes every font returned so far, so no earlier pointer may be used after this.
    Fonts().clear();
}

std::unique_ptr<Gdiplus::StringFormat> LineFormat() {
    // The clone belongs to the caller, so flags can be changed without touching GDI+'s shared
    // typographic format.
    auto format =
        std::unique_ptr<Gdiplus::StringFormat>(Gdiplus::StringFormat::GenericTypographic()->Clone());
    format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    return format;
}

void PrepareForText(Gdiplus::Graphics& graphics) {
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    // Graphics objects passed in may have another page unit, so text always measures and draws in
    // pixels.
    graphics.SetPageUnit(Gdiplus::UnitPixel);
}

Gdiplus::Graphics& MeasuringGraphics() {
    static Gdiplus::Bitmap* bitmap = nullptr;
    static Gdiplus::Graphics* graphics = nullptr;
    if (graphics == nullptr) {
        // Makes sure GDI+ is running before the bitmap is created.
        Started();
        bitmap = new Gdiplus::Bitmap(1, 1, PixelFormat32bppPARGB);  // lives to the end of the process
        graphics = new Gdiplus::Graphics(bitmap);
        PrepareForText(*graphics);
    }
    return *graphics;
}

}  // namespace toolkit::gdip
