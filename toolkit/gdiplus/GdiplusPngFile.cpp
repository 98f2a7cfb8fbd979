// PNG files through GDI+ (GdipPng.cpp).
#include <cstring>

#include "toolkit/PngFile.h"
#include "toolkit/gdiplus/GdiplusCanvas.h"

namespace toolkit {

std::unique_ptr<CGdiBitmap> LoadPng(const std::string& strPath) {
    gdip::LoadedPicture picture;
    if (!gdip::LoadPngFile(strPath, picture)) return nullptr;
    auto bitmap = std::make_unique<CGdiBitmap>(picture.width, picture.height);
    // Copies width times height pixels of 4 bytes each; widening to size_t before multiplying
    // keeps the product from overflowing int.
    std::memcpy(bitmap->Pixels(), picture.bits.get(),
                static_cast<std::size_t>(picture.width) * picture.height * 4);
    bitmap->SetOpaque(picture.opaque);
    return bitmap;
}

bool SavePng(CGdiBitmap& bitmap, const std::string& strPath) {
    // Flushed first so that drawing not yet written is in the pixels before they are read.
    bitmap.Flush();
    gdip::Pixels pixels = PixelsOf(bitmap);
    pixels.opaque = false;  // written with its alpha
    return gdip::SavePngFile(pixels, strPath);
}

}  // namespace toolkit
