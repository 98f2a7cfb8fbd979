#pragma once
// GDI+ side only (includes <windows.h>): the process's GDI+ session and the objects the GDI+
// files share. Never included by a file that sees toolkit/WinDef.h.
#include <windows.h>
// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out, before its own header.
#include <objidl.h>
#include <propidl.h>
// (kept after them: a comment keeps the include sorter from moving it)
#include <gdiplus.h>

#include <memory>
#include <string>

#include "toolkit/gdiplus/GdipShim.h"

namespace toolkit::gdip {

// Starts GDI+ once per process (any thread); false when it cannot start.
bool Started();

// A GDI+ bitmap over caller-owned pixels (no copy); an opaque one reads its pixels as RGB.
std::unique_ptr<Gdiplus::Bitmap> WrapPixels(const Pixels& pixels);

// The GDI+ font for the requested font and the text it will draw (its face chosen by GdipFaces.cpp); null
// when GDI+ cannot make one. Kept for later calls: valid until the next call. Text-lock only.
const Gdiplus::Font* MakeFont(const FontSpec& font, const std::wstring& text);
void ForgetFonts();

// The one way text is laid out, so that measuring and drawing agree: no padding, trailing
// spaces counted, grey-scale anti-aliasing (a layered window's pixels have no fixed background,
// so ClearType's coloured fringes cannot be used).
std::unique_ptr<Gdiplus::StringFormat> LineFormat();
void PrepareForText(Gdiplus::Graphics& graphics);

// A graphics object on a one-pixel bitmap for measuring, kept for the process (UI thread).
Gdiplus::Graphics& MeasuringGraphics();

// The face that draws the text for the requested font: the first installed face of its list (mapped
// to Windows faces) that has every character, else the one with most of them.
std::wstring ChooseFace(const FontSpec& font, const std::wstring& text);

// Draws the text in the box on the graphics (GdipText.cpp), clipped to the box.
void DrawTextOn(Gdiplus::Graphics& graphics, const FontSpec& font, const std::wstring& text, const Box& box,
                std::uint32_t argb, const TextFormat& format);

}  // namespace toolkit::gdip
