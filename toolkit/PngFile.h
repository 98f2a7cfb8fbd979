#pragma once
// PNG files to and from 32-bit bitmaps (premultiplied ARGB). Paths are UTF-8. Loading runs on any
// thread; saving on the thread that draws into the bitmap.
#include <memory>
#include <string>

#include "toolkit/GdiBitmap.h"

namespace toolkit {

// The picture in the file; null when the file is missing or not a PNG.
std::unique_ptr<CGdiBitmap> LoadPng(const std::string& strPath);
// Writes the bitmap with its alpha; false when the file cannot be written.
bool SavePng(CGdiBitmap& bitmap, const std::string& strPath);

}  // namespace toolkit
