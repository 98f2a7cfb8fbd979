#pragma once
// The base of every object behind a GDI handle (bitmap, font, region), so that a handle of any
// kind converts to HGDIOBJ and SelectObject / DeleteObject can tell the kinds apart.
#include "toolkit/WinDef.h"

class CGdiObject {
public:
    enum class EKind { Bitmap, Font, Region };
    explicit CGdiObject(EKind kind) : m_kind(kind) {}
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    EKind Kind() const { return m_kind; }

    // How many contexts hold this object selected; DeleteObject refuses a selected bitmap.
    int m_nSelected = 0;

private:
    EKind m_kind;
};
