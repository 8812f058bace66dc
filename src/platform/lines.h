// What the canvas's primitives share below its public face: the raster operation every pixel
// goes through, and the line walker. They work on rows of pixels alone and know nothing of the
// bitmap or the canvas above them (graphics.h), their one user.
#pragma once

#include "platform/graphtypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace platform::raster {

inline constexpr TPixel kColourBits = 0x00FFFFFFu;

// Every raster operation is D = (D & keep) ^ flip: copy keeps nothing and flips in the colour,
// exclusive-or keeps everything and flips the colour bits.
struct RasterOp {
    TPixel keep;
    TPixel flip;
};

inline constexpr RasterOp CopyOp(TGraphicsColor color) { return {0u, PixelFromColor(color)}; }

// A colour put down in a pen mode: the pen's own, or the brush's inside a Rectangle.
inline constexpr RasterOp ModeOp(TPenMode mode, TGraphicsColor color) {
    if (mode == pmXor) return {~0u, PixelFromColor(color) & kColourBits};
    return CopyOp(color);
}

inline void ApplyToRun(TPixel* first, TPixel* last, RasterOp op) {
    if (op.keep == 0) {
        std::fill(first, last, op.flip);
    } else {
        for (TPixel* p = first; p != last; ++p) *p = (*p & op.keep) ^ op.flip;
    }
}

// The pixels drawn on: Height rows of Width pixels each, one row after the other.
struct Surface {
    TPixel* Pixels;
    int32_t Width;
    int32_t Height;

    // Row y, which must lie in 0 .. Height - 1.
    TPixel* Row(int32_t y) const { return Pixels + static_cast<std::size_t>(y) * Width; }
};

// Draws the visible part of the line from `from` to `to` (of non-zero length), leaving out its
// end pixel, and returns the box of the pixels it touched (empty when none lie on the surface).
TRect DrawLine(const Surface& surface, TPoint from, TPoint to, RasterOp op);

}  // namespace platform::raster
