// Slow, independent pictures of what the drawing commands must leave on the surface: pixels set
// one at a time, lines from the closed rounding formula of the Windows line rule, and outlines
// laid pixel by pixel. Expected surfaces are built from these and never by the canvas's own
// LineTo, FillRect or Rectangle, so that a fault in the canvas cannot hide in its own picture.
#pragma once

#include "platform/graphics.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

namespace reference {

using platform::TBitmap;
using platform::TGraphicsColor;

constexpr TGraphicsColor kWhite = 0xFFFFFF;

struct Point {
    int64_t x = 0;
    int64_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

inline bool onBitmap(const TBitmap& bitmap, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height();
}

inline TGraphicsColor colourAt(const TBitmap& bitmap, int64_t x, int64_t y) {
    return platform::ColorFromPixel(
        bitmap.ScanLine(static_cast<int32_t>(y))[static_cast<std::size_t>(x)]);
}

// Sets one pixel; a pixel off the bitmap is skipped, which is all the clipping there is.
inline void setPixel(TBitmap& bitmap, int64_t x, int64_t y, TGraphicsColor colour) {
    if (!onBitmap(bitmap, x, y)) return;
    bitmap.ScanLine(static_cast<int32_t>(y))[static_cast<std::size_t>(x)] =
        platform::PixelFromColor(colour);
}

// Flips the 24 colour bits of one pixel by a pen colour, as the exclusive-or pen does.
inline void xorPixel(TBitmap& bitmap, int64_t x, int64_t y, TGraphicsColor pen) {
    if (!onBitmap(bitmap, x, y)) return;
    setPixel(bitmap, x, y, (colourAt(bitmap, x, y) ^ pen) & kWhite);
}

inline std::unique_ptr<TBitmap> solidSurface(int32_t width, int32_t height, TGraphicsColor colour) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) setPixel(*bitmap, x, y, colour);
    return bitmap;
}

// Rows top to bottom - 1 across the whole width, as an opaque bar.
inline void paintRows(TBitmap& bitmap, int64_t top, int64_t bottom, TGraphicsColor colour) {
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = 0; x < bitmap.Width(); ++x) setPixel(bitmap, x, y, colour);
}

inline int64_t floorDiv(int64_t numerator, int64_t positiveDenominator) {
    int64_t quotient = numerator / positiveDenominator;
    if (numerator % positiveDenominator != 0 && numerator < 0) --quotient;
    return quotient;
}

// The pixels that MoveTo(from) LineTo(to) colours, unclipped, in drawing order: one per major
// coordinate from the start pixel up to but not including the end pixel, the minor coordinate
// rounded to nearest with an exact half going to the smaller value. Lines of up to 2^30 pixels
// between any 32-bit points, so that every product below fits 64 bits.
inline std::vector<Point> linePixels(Point from, Point to) {
    const int64_t dx = to.x - from.x;
    const int64_t dy = to.y - from.y;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx > ady;
    const int64_t n = xMajor ? adx : ady;
    if (n > (int64_t{1} << 30)) throw std::invalid_argument("reference line too long");
    const int64_t majorStart = xMajor ? from.x : from.y;
    const int64_t minorStart = xMajor ? from.y : from.x;
    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t minorDelta = xMajor ? dy : dx;
    std::vector<Point> pixels;
    for (int64_t j = 0; j < n; ++j) {
        const int64_t major = majorStart + j * majorStep;
        const int64_t minor = floorDiv(2 * minorStart * n + 2 * j * minorDelta + n - 1, 2 * n);
        pixels.push_back(xMajor ? Point{major, minor} : Point{minor, major});
    }
    return pixels;
}

inline void xorLine(TBitmap& bitmap, Point from, Point to, TGraphicsColor pen) {
    for (const Point& p : linePixels(from, to)) xorPixel(bitmap, p.x, p.y, pen);
}

// MoveTo the first point, then LineTo each of the others.
inline void xorChain(TBitmap& bitmap, std::initializer_list<Point> points, TGraphicsColor pen) {
    const Point* previous = nullptr;
    for (const Point& p : points) {
        if (previous != nullptr) xorLine(bitmap, *previous, p, pen);
        previous = &p;
    }
}

// The outline of the square of columns and rows centre - size to centre + size, each pixel
// once, laid pixel by pixel rather than by lines. A square of size 0 is four lines of length
// zero, which colour nothing.
inline void xorSquare(TBitmap& bitmap, int64_t cx, int64_t cy, int64_t size, TGraphicsColor pen) {
    if (size <= 0) return;
    for (int64_t y = cy - size; y <= cy + size; ++y)
        for (int64_t x = cx - size; x <= cx + size; ++x) {
            const bool onOutline =
                y == cy - size || y == cy + size || x == cx - size || x == cx + size;
            if (onOutline) xorPixel(bitmap, x, y, pen);
        }
}

// The downward triangle: top edge, right slope to the apex below the centre, left slope back.
inline void xorTriangle(TBitmap& bitmap, int64_t cx, int64_t cy, int64_t size, TGraphicsColor pen) {
    const int64_t d = 2 * size;
    xorChain(bitmap, {{cx - d, cy - d}, {cx + d, cy - d}, {cx, cy + d}, {cx - d, cy - d}}, pen);
}

// ---- Telling figures apart ------------------------------------------------------------------

// A map of where two equally sized bitmaps differ: each pixel holds the exclusive-or of their
// colours, so 0 where they agree.
inline std::unique_ptr<TBitmap> differenceOf(const TBitmap& a, const TBitmap& b) {
    auto map = std::make_unique<TBitmap>();
    map->SetSize(a.Width(), a.Height());
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            setPixel(*map, x, y, colourAt(a, x, y) ^ colourAt(b, x, y));
    return map;
}

inline bool isAllZero(const TBitmap& map) {
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x)
            if (colourAt(map, x, y) != 0) return false;
    return true;
}

struct FoundFigure {
    Point centre;
    TGraphicsColor pen = 0;
    friend bool operator==(const FoundFigure&, const FoundFigure&) = default;
};

// Splits a difference map into exclusive-or figures of one kind, given how to draw one and
// where its centre lies from its last pixel in row order (bottom row, rightmost pixel). Walking
// the map backwards, the first pixel that still differs must be the last pixel of a figure whose
// every other pixel comes earlier, so that figure is removed and the walk goes on. The map must
// hold every figure's last pixel; it ends all zero, and a map that is not a sum of such figures
// shows as more figures than were drawn.
template <typename DrawFigure>
std::vector<FoundFigure> peelFigures(TBitmap& map, Point centreFromLastPixel,
                                     DrawFigure xorFigure) {
    std::vector<FoundFigure> found;
    for (int64_t y = map.Height() - 1; y >= 0; --y)
        for (int64_t x = map.Width() - 1; x >= 0; --x) {
            const TGraphicsColor pen = colourAt(map, x, y);
            if (pen == 0) continue;
            const Point centre{x + centreFromLastPixel.x, y + centreFromLastPixel.y};
            xorFigure(map, centre, pen);
            if (colourAt(map, x, y) != 0) throw std::logic_error("figure does not end where told");
            found.push_back({centre, pen});
        }
    return found;
}

inline std::vector<FoundFigure> peelSquares(TBitmap& map, int64_t size) {
    return peelFigures(map, {-size, -size}, [size](TBitmap& m, Point c, TGraphicsColor pen) {
        xorSquare(m, c.x, c.y, size, pen);
    });
}

inline std::vector<FoundFigure> peelTriangles(TBitmap& map, int64_t size) {
    return peelFigures(map, {0, -2 * size}, [size](TBitmap& m, Point c, TGraphicsColor pen) {
        xorTriangle(m, c.x, c.y, size, pen);
    });
}

}  // namespace reference
