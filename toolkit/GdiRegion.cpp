/*
 * Keeps a rounded rectangle and tests pixels against it: first against the half-open rectangle,
 * then, only inside a corner box, against that corner's ellipse.
 */
#include "toolkit/GdiRegion.h"

#include <algorithm>

CGdiRegion::CGdiRegion(const RECT& rc, int nEllipseWidth, int nEllipseHeight)
    : CGdiObject(EKind::Region), m_rc(rc) {
    const int w = std::max(0, static_cast<int>(rc.right - rc.left));
    const int h = std::max(0, static_cast<int>(rc.bottom - rc.top));
    // An ellipse larger than the rectangle is cut to its size, and an inverted rectangle gives 0,
    // so corner centres never cross.
    m_nEllipseW = std::clamp(nEllipseWidth, 0, w);
    m_nEllipseH = std::clamp(nEllipseHeight, 0, h);
}

bool CGdiRegion::Contains(int x, int y) const {
    if (x < m_rc.left || y < m_rc.top || x >= m_rc.right || y >= m_rc.bottom) return false;
    if (m_nEllipseW < 2 || m_nEllipseH < 2) return true;
    const double rx = m_nEllipseW / 2.0;
    const double ry = m_nEllipseH / 2.0;
    const double px = x + 0.5;
    const double py = y + 0.5;
    // The centre of the corner ellipse nearest to the point, when the point is in a corner box.
    double cx = 0;
    double cy = 0;
    if (px < m_rc.left + rx) {
        cx = m_rc.left + rx;
    } else if (px > m_rc.right - rx) {
        cx = m_rc.right - rx;
    } else {
        return true;
    }
    if (py < m_rc.top + ry) {
        cy = m_rc.top + ry;
    } else if (py > m_rc.bottom - ry) {
        cy = m_rc.bottom - ry;
    } else {
        return true;
    }
    // Normalised ellipse test. With rectangle 0..10 and ellipse 4 by 4, pixel 0,0 gives rx 2,
    // centre 2, dx and dy -0.75, and a sum of 1.125, so it lies outside.
    const double dx = (px - cx) / rx;
    const double dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}
