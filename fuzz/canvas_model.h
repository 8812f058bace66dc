// What each canvas operation must leave on a bitmap, worked out pixel by pixel from the rules
// in graphics.h; the pixels of lines and rectangles come from the tests' own reference
// (tests/support/reference_raster.h), exact for every 32-bit input. Nothing here calls the
// canvas's drawing code.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics.h"

namespace canvasmodel {

using platform::TBitmap;
using platform::TGraphicsColor;
using platform::TPixel;

// Pixels as the bitmap stores them, row by row.
struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<TPixel> pixels;

    TPixel& At(int64_t x, int64_t y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool Holds(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

Surface Snapshot(const TBitmap& bitmap);
bool operator==(const Surface& surface, const TBitmap& bitmap);

// Which pixels an operation touches, and the smallest rectangle holding them.
struct Mask {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<bool> touched;
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;

    Mask(int32_t w, int32_t h)
        : width(w), height(h), touched(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    void Touch(int64_t x, int64_t y);
    void Add(const Mask& other);  // Of the same size.
    bool Any() const { return left <= right; }
    platform::TRect Bounds() const;  // Empty (all zero) when nothing is touched.
    friend bool operator==(const Mask& a, const Mask& b) { return a.touched == b.touched; }
};

// The pixels of the line from (x0, y0) to (x1, y1) that lie on a width x height bitmap.
Mask LinePixels(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t width, int32_t height);

// The pixels of the rectangle that lie on a width x height bitmap.
Mask BoxPixels(const platform::TRect& rect, int32_t width, int32_t height);

// The pixels set to white on a black bitmap: what a line drawn with a white exclusive-or pen
// on a fresh bitmap touched.
Mask WhitePixels(const TBitmap& bitmap);

TPixel PixelOf(TGraphicsColor color);  // 0xFFRRGGBB

// The pen applied to the touched pixels: copy sets the pen colour, exclusive-or flips its 24
// colour bits.
void ApplyPen(Surface& surface, const Mask& mask, const platform::TPen& pen);

// FillRect and Rectangle as they must come out; they return the rectangle they touch. The
// pen's mode applies to the whole of a Rectangle: in exclusive-or mode the inside is flipped by
// the brush colour as the outline is by the pen's.
platform::TRect ApplyFill(Surface& surface, const platform::TRect& rect, TGraphicsColor brush);
platform::TRect ApplyRectangle(Surface& surface, const platform::TRect& rect,
                               const platform::TPen& pen, TGraphicsColor brush);

}  // namespace canvasmodel
