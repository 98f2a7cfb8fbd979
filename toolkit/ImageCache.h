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
    // The picture to draw at a screen scale: at 1.5 and above its double-size rendering
    // ("Name@2x.png" beside "Name.png") when there is one, else the picture itself. nDensity
    // tells how many of its pixels make one layout pixel (2 or 1). A missing double-size file is
    // looked for once only.
    static CGdiBitmap* GetForScale(const std::string& strPath, double dScale, int& nDensity);
    // The name of the double-size rendering of a picture ("a/b.png" gives "a/b@2x.png").
    static std::string DoubleSizePath(const std::string& strPath);
    // Forgets every picture (tests that rewrite files under the same name).
    static void Clear();
};
