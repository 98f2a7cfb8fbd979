#pragma once
// Pictures loaded from PNG files, kept for the life of the process by full path, so that a
// redraw never decodes a file again. A file that is missing or not a PNG gives null (and is
// tried again on the next request, so a picture written later still shows). Any thread; the
// pictures are drawn on the UI thread.
#include <string>

#include "toolkit/GdiBitmap.h"

class CImageCache {
public:
    // The picture at the path (UTF-8); null when it cannot be read. The cache keeps ownership.
    static CGdiBitmap* Get(const std::string& strPath);
    // Forgets every picture (tests that rewrite files under the same name).
    static void Clear();
};
