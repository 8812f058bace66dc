/*
 * Works out the expected pixels of lines, fills and rectangles on a plain copy of a bitmap.
 * Snapshot makes that copy; LinePixels and BoxPixels turn shapes into a Mask, which ApplyPen
 * paints, while ApplyFill and ApplyRectangle clip and paint directly. The copy can then be
 * compared with the bitmap the canvas drew on.
 */
#include "canvas_model.h"

#include <algorithm>

#include "support/reference_raster.h"

namespace canvasmodel {
namespace {

struct Box {
    int64_t left, top, right, bottom;  // Columns left .. right - 1 of rows top .. bottom - 1.
};

// Can come out inverted when the rectangle misses the surface: Left 12, Right 15 on a width of 10
// gives left 12, right 10. The callers' loops then run zero times.
Box Clip(const platform::TRect& rect, const Surface& surface) {
    return {std::max<int64_t>(rect.Left, 0), std::max<int64_t>(rect.Top, 0),
            std::min<int64_t>(rect.Right, surface.width),
            std::min<int64_t>(rect.Bottom, surface.height)};
}

// An empty or inverted box becomes the all-zero rectangle. Any other box from Clip lies within the
// surface, so the casts lose nothing.
platform::TRect RectOf(const Box& box) {
    if (box.right <= box.left || box.bottom <= box.top) return {};
    return platform::Rect(static_cast<int32_t>(box.left), static_cast<int32_t>(box.top),
                          static_cast<int32_t>(box.right), static_cast<int32_t>(box.bottom));
}

TPixel Penned(TPixel pixel, const platform::TPen& pen) {
    // Masking the colour leaves the pixel's top byte as it was, so applying the same pen twice
    // restores the pixel.
    if (pen.Mode == platform::pmXor) return pixel ^ (PixelOf(pen.Color) & 0x00FFFFFFu);
    return PixelOf(pen.Color);
}

}  // namespace

Surface Snapshot(const TBitmap& bitmap) {
    Surface surface{bitmap.Width(), bitmap.Height(), {}};
    surface.pixels.reserve(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height());
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        surface.pixels.insert(surface.pixels.end(), bitmap.ScanLine(y),
                              bitmap.ScanLine(y) + bitmap.Width());
    return surface;
}

bool operator==(const Surface& surface, const TBitmap& bitmap) {
    // Must come first: the row iterators below rely on the surface having the bitmap's size.
    if (surface.width != bitmap.Width() || surface.height != bitmap.Height()) return false;
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const auto row = surface.pixels.begin() + static_cast<std::ptrdiff_t>(y) * surface.width;
        if (!std::equal(row, row + surface.width, bitmap.ScanLine(y))) return false;
    }
    return true;
}

// The point must lie on the mask, as nothing here checks it. Right and bottom are exclusive:
// touching just (3, 5) gives left 3, top 5, right 4, bottom 6.
void Mask::Touch(int64_t x, int64_t y) {
    touched[static_cast<std::size_t>(y * width + x)] = true;
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    bottom = std::max(bottom, y + 1);
}

void Mask::Add(const Mask& other) {
    for (std::size_t i = 0; i < touched.size(); ++i)
        if (other.touched[i]) touched[i] = true;
    if (!other.Any()) return;
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

platform::TRect Mask::Bounds() const {
    // Untouched bounds still hold the INT64 limits, which would not survive the casts.
    if (!Any()) return {};
    return platform::Rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                          static_cast<int32_t>(right), static_cast<int32_t>(bottom));
}

Mask LinePixels(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t width, int32_t height) {
    Mask mask(width, height);
    for (const reference::Point& p : reference::linePixelsOn({x0, y0}, {x1, y1}, width, height))
        mask.Touch(p.x, p.y);
    return mask;
}

Mask BoxPixels(const platform::TRect& rect, int32_t width, int32_t height) {
    Mask mask(width, height);
    const int64_t right = std::min<int64_t>(rect.Right, width);
    const int64_t bottom = std::min<int64_t>(rect.Bottom, height);
    for (int64_t y = std::max<int64_t>(rect.Top, 0); y < bottom; ++y)
        for (int64_t x = std::max<int64_t>(rect.Left, 0); x < right; ++x) mask.Touch(x, y);
    return mask;
}

// The whole pixel must equal 0xFFFFFFFF, so one flipped twice by a white exclusive-or pen is black
// again and is not counted.
Mask WhitePixels(const TBitmap& bitmap) {
    Mask mask(bitmap.Width(), bitmap.Height());
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (bitmap.ScanLine(y)[x] == 0xFFFFFFFFu) mask.Touch(x, y);
    return mask;
}

// The colour holds red in its lowest byte, where the pixel holds blue: 0x00112233 becomes
// 0xFF332211. The colour's top byte is ignored.
TPixel PixelOf(TGraphicsColor color) {
    const auto c = static_cast<uint32_t>(color);
    const uint32_t red = c & 0xFFu;
    const uint32_t green = (c >> 8) & 0xFFu;
    const uint32_t blue = (c >> 16) & 0xFFu;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// The mask must have the surface's size, since one index serves both.
void ApplyPen(Surface& surface, const Mask& mask, const platform::TPen& pen) {
    for (std::size_t i = 0; i < surface.pixels.size(); ++i)
        if (mask.touched[i]) surface.pixels[i] = Penned(surface.pixels[i], pen);
}

platform::TRect ApplyFill(Surface& surface, const platform::TRect& rect, TGraphicsColor brush) {
    const Box box = Clip(rect, surface);
    for (int64_t y = box.top; y < box.bottom; ++y)
        for (int64_t x = box.left; x < box.right; ++x) surface.At(x, y) = PixelOf(brush);
    return RectOf(box);
}

platform::TRect ApplyRectangle(Surface& surface, const platform::TRect& rect,
                               const platform::TPen& pen, TGraphicsColor brush) {
    const Box box = Clip(rect, surface);
    const platform::TPen inside{pen.Mode, brush};
    for (int64_t y = box.top; y < box.bottom; ++y)
        for (int64_t x = box.left; x < box.right; ++x) {
            // Asks with the unclipped rectangle, so that clipping does not move the outline to the
            // surface's border.
            const reference::RectanglePart part = reference::rectanglePartAt(rect, x, y);
            if (part == reference::RectanglePart::none) continue;
            surface.At(x, y) =
                Penned(surface.At(x, y), part == reference::RectanglePart::outline ? pen : inside);
        }
    return RectOf(box);
}

}  // namespace canvasmodel
