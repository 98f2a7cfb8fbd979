#pragma once
// Where placed controls may lie. The layout bounds (LayoutBounds.h) keep each number of a layout
// small, but a row or column of many children adds them up without end; placement adds in 64 bits
// and clamps to this range, so that a rectangle's sides, and sums or differences of a few of
// them, always fit an int.
#include <cstdint>

#include "toolkit/WinDef.h"

namespace DuiLib {

inline constexpr int64_t kMaxCoordinate = int64_t{1} << 24;

inline LONG ClampCoordinate(int64_t value) {
    if (value < -kMaxCoordinate) return static_cast<LONG>(-kMaxCoordinate);
    if (value > kMaxCoordinate) return static_cast<LONG>(kMaxCoordinate);
    return static_cast<LONG>(value);
}

inline RECT ClampedRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return RECT{ClampCoordinate(left), ClampCoordinate(top), ClampCoordinate(right), ClampCoordinate(bottom)};
}

}  // namespace DuiLib
