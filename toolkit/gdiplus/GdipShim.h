#pragma once
// The seam between the toolkit and GDI+. The toolkit's own Windows-like types (toolkit/WinDef.h)
// and <windows.h> cannot meet in one file: both define RECT, DWORD, DrawText and the rest. So the
// toolkit side (Gdiplus*.cpp here) includes this header and the toolkit's, the GDI+ side
// (Gdip*.cpp) includes this header and <windows.h>/<gdiplus.h>, and nothing else crosses: plain
// integers, pointers and strings only. UI thread only, except where a function says otherwise.
#include <cstdint>
#include <memory>
#include <string>

namespace toolkit::gdip {

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Pixels owned by the caller: premultiplied ARGB32, rows top to bottom, 4 * width bytes a row.
struct Pixels {
    std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;  // the top byte is to be ignored
};

// What to draw text with: the families as the layout names them (UTF-8, comma-separated), the
// size in pixels, and the texts' language ("ja", "zh-CN", ...; empty: none).
struct FontSpec {
    std::string families;
    int size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string language;
};

// How text sits in its rectangle.
struct TextFormat {
    int horizontal = 0;  // 0 left, 1 centre, 2 right
    int vertical = 0;    // 0 top, 1 centre, 2 bottom
    bool wrap = false;
    bool ellipsis = false;
};

// A GDI+ graphics object on a bitmap's pixels, with a stack of saved states.
class IPainter {
public:
    virtual ~IPainter() = default;
    virtual void Clear() = 0;
    virtual void Save() = 0;
    virtual void Restore() = 0;
    virtual void ClipRect(const Box& box) = 0;
    virtual void Translate(double dx, double dy) = 0;
    virtual void Scale(double sx, double sy) = 0;
    virtual void FillRect(const Box& box, std::uint32_t argb) = 0;
    virtual void StrokeRect(const Box& box, int width, std::uint32_t argb) = 0;
    virtual void DrawPicture(const Pixels& picture, const Box& source, const Box& dest, bool bilinear) = 0;
    virtual void PaintBitmap(const Pixels& bitmap, const Box& source, const Box& dest,
                             std::uint8_t alpha) = 0;
    virtual void PaintText(const FontSpec& font, const std::wstring& text, const Box& box, std::uint32_t argb,
                           const TextFormat& format) = 0;
};

// A painter on the pixels, which outlive it. Null when GDI+ cannot start.
std::unique_ptr<IPainter> CreatePainter(const Pixels& target);

// PNG through GDI+'s codecs (any thread). Paths are UTF-8. A loaded picture reports whether
// its file had no alpha channel.
struct LoadedPicture {
    std::unique_ptr<std::uint32_t[]> bits;
    int width = 0;
    int height = 0;
    bool opaque = false;
};
bool LoadPngFile(const std::string& path, LoadedPicture& picture);
bool SavePngFile(const Pixels& pixels, const std::string& path);

// Text on one line, measured as it is drawn (whole pixels up).
void MeasureLine(const FontSpec& font, const std::wstring& text, int& width, int& height);
// The x offset of the boundary before UTF-16 unit nIndex (one line); a boundary inside a
// surrogate pair moves after the pair.
int OffsetOfIndex(const FontSpec& font, const std::wstring& text, int nIndex);
// The UTF-16 boundary nearest to x (never inside a surrogate pair).
int IndexAtOffset(const FontSpec& font, const std::wstring& text, int x);
// Characters (code points) that none of the faces chosen for the font can show.
int CountMissingGlyphs(const FontSpec& font, const std::wstring& text);
// The face that draws the text's first character (UTF-8); empty when none has it.
std::string FaceForFirstCharacter(const FontSpec& font, const std::wstring& text);
// Forgets the faces chosen for texts (fonts installed or removed meanwhile).
void ForgetFaces();

}  // namespace toolkit::gdip
