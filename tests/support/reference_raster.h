// Slow, independent pictures of what the drawing commands must leave on the surface: pixels set
// one at a time, lines from the closed rounding formula of the Windows line rule, and rectangles
// and outlines laid pixel by pixel. Expected surfaces are built from these and never by the
// canvas's own LineTo, FillRect or Rectangle, so that a fault in the canvas cannot hide in its
// own picture. The core tests, the window tests, the end-to-end pictures and the canvas fuzzer
// all draw their expectations with this one reference; it rounds every pixel on its own where
// the canvas steps an error term, and shares none of its arithmetic.
#pragma once

#include "platform/graphics.h"

#include <algorithm>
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

// The minor coordinate at step j of a line between 32-bit points, of major length n > 0, whose
// minor coordinate runs from minorStart by minorDelta (|minorDelta| <= n): minorStart +
// j·minorDelta / n rounded to nearest, an exact half going to the smaller value, which is the
// closed formula floor((2·minorStart·n + 2·j·minorDelta + n − 1) / (2·n)). The fraction is
// split into the whole and the remainder of j·|minorDelta| / n, which stays below 2^64, so the
// rounding is exact in plain 64-bit arithmetic on every target.
inline int64_t lineMinorAt(int64_t minorStart, int64_t minorDelta, int64_t n, int64_t j) {
    const auto magnitude = static_cast<uint64_t>(minorDelta < 0 ? -minorDelta : minorDelta);
    const auto length = static_cast<uint64_t>(n);
    const uint64_t product = static_cast<uint64_t>(j) * magnitude;
    const auto whole = static_cast<int64_t>(product / length);
    const uint64_t twiceRemainder = 2 * (product % length);
    // An exact half stays at the whole offset when the minor coordinate counts up and goes one
    // past it when it counts down: to the smaller value either way.
    if (minorDelta >= 0) return minorStart + whole + (twiceRemainder > length ? 1 : 0);
    return minorStart - whole - (twiceRemainder >= length ? 1 : 0);
}

// Columns left to right - 1 of rows top to bottom - 1.
struct Box {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// The pixels that MoveTo(from) LineTo(to) colours within the box, in drawing order: one per
// major coordinate from the start pixel up to but not including the end pixel. Only the steps
// whose major coordinate lies in the box are visited, so a line between any two 32-bit points
// costs what the box shows of it.
inline std::vector<Point> linePixelsWithin(Point from, Point to, const Box& box) {
    const int64_t dx = to.x - from.x;
    const int64_t dy = to.y - from.y;
    const bool xMajor = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
    const int64_t majorDelta = xMajor ? dx : dy;
    const int64_t minorDelta = xMajor ? dy : dx;
    const int64_t n = majorDelta < 0 ? -majorDelta : majorDelta;
    const int64_t majorStart = xMajor ? from.x : from.y;
    const int64_t minorStart = xMajor ? from.y : from.x;
    const int64_t low = xMajor ? box.left : box.top;
    const int64_t high = xMajor ? box.right : box.bottom;
    const int64_t minorLow = xMajor ? box.top : box.left;
    const int64_t minorHigh = xMajor ? box.bottom : box.right;
    // The steps j whose major coordinate majorStart ± j lies in low .. high - 1.
    const int64_t firstStep = std::max<int64_t>(
        0, majorDelta < 0 ? majorStart - (high - 1) : low - majorStart);
    const int64_t lastStep =
        std::min<int64_t>(n - 1, majorDelta < 0 ? majorStart - low : high - 1 - majorStart);
    std::vector<Point> pixels;
    for (int64_t j = firstStep; j <= lastStep; ++j) {
        const int64_t major = majorDelta < 0 ? majorStart - j : majorStart + j;
        const int64_t minor = lineMinorAt(minorStart, minorDelta, n, j);
        if (minor < minorLow || minor >= minorHigh) continue;
        pixels.push_back(xMajor ? Point{major, minor} : Point{minor, major});
    }
    return pixels;
}

// The pixels of the line that lie on a width x height surface, in drawing order.
inline std::vector<Point> linePixelsOn(Point from, Point to, int64_t width, int64_t height) {
    return linePixelsWithin(from, to, {0, 0, width, height});
}

// Every pixel of a line of up to 2^30 pixels, in drawing order: each lies within the box of
// its two ends.
inline std::vector<Point> linePixels(Point from, Point to) {
    const int64_t n = std::max(from.x > to.x ? from.x - to.x : to.x - from.x,
                               from.y > to.y ? from.y - to.y : to.y - from.y);
    if (n > (int64_t{1} << 30)) throw std::invalid_argument("reference line too long");
    return linePixelsWithin(from, to,
                            {std::min(from.x, to.x), std::min(from.y, to.y),
                             std::max(from.x, to.x) + 1, std::max(from.y, to.y) + 1});
}

inline void xorLine(TBitmap& bitmap, Point from, Point to, TGraphicsColor pen) {
    for (const Point& p : linePixelsOn(from, to, bitmap.Width(), bitmap.Height()))
        xorPixel(bitmap, p.x, p.y, pen);
}

// MoveTo the first point, then LineTo each of the others.
inline void xorChain(TBitmap& bitmap, std::initializer_list<Point> points, TGraphicsColor pen) {
    const Point* previous = nullptr;
    for (const Point& p : points) {
        if (previous != nullptr) xorLine(bitmap, *previous, p, pen);
        previous = &p;
    }
}

// ---- Rectangles ---------------------------------------------------------------------------

enum class RectanglePart { none, outline, inside };

// Where a pixel lies in Rectangle(left, top, right, bottom): on the outline (columns left and
// right - 1, rows top and bottom - 1), inside it, or on neither. An empty rectangle
// (right <= left or bottom <= top) has no pixels.
inline RectanglePart rectanglePartAt(const platform::TRect& r, int64_t x, int64_t y) {
    if (x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom) return RectanglePart::none;
    const bool onOutline = x == r.Left || x == int64_t{r.Right} - 1 || y == r.Top ||
                           y == int64_t{r.Bottom} - 1;
    return onOutline ? RectanglePart::outline : RectanglePart::inside;
}

// Rectangle drawn pixel by pixel: the outline with the pen and the inside with the brush
// colour, both in the pen's mode.
inline void rectangle(TBitmap& bitmap, const platform::TRect& r, const platform::TPen& pen,
                      TGraphicsColor brush) {
    for (int64_t y = 0; y < bitmap.Height(); ++y)
        for (int64_t x = 0; x < bitmap.Width(); ++x) {
            const RectanglePart part = rectanglePartAt(r, x, y);
            if (part == RectanglePart::none) continue;
            const TGraphicsColor colour = part == RectanglePart::outline ? pen.Color : brush;
            if (pen.Mode == platform::pmXor)
                xorPixel(bitmap, x, y, colour);
            else
                setPixel(bitmap, x, y, colour);
        }
}

// ---- Figures ---------------------------------------------------------------------------------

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
