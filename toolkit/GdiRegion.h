#pragma once
// A rounded-rectangle region, as CreateRoundRectRgn makes: the rectangle without its right and
// bottom edges, with corners cut by ellipses of the given width and height.
#include "toolkit/GdiObject.h"

class CGdiRegion : public CGdiObject {
public:
    CGdiRegion(const RECT& rc, int nEllipseWidth, int nEllipseHeight);

    const RECT& Bounds() const { return m_rc; }
    int EllipseWidth() const { return m_nEllipseW; }
    int EllipseHeight() const { return m_nEllipseH; }
    // Whether the pixel at x, y lies inside (tested at the pixel's centre).
    bool Contains(int x, int y) const;

private:
    RECT m_rc;
    int m_nEllipseW;
    int m_nEllipseH;
};
