// The line walker: exactly the pixels of the line rule, with clipping done by arithmetic on the
// line's own equation, so a line costs what it shows, however long it is.
#include "platform/lines.h"

#include <cstddef>
#include <cstdint>

namespace platform::raster {
namespace {

// ---- Lines ----------------------------------------------------------------------------------
//
// A line is walked along its major axis, step j = 0 .. a - 1, where a and b are its major and
// minor lengths. At step j the minor offset is
//     m(j) = floor((2·b·j + a - 1 + bias) / (2·a)),
// the ideal value rounded to nearest with an exact half going to the smaller coordinate (bias 1
// when the minor axis runs towards smaller values), and Bresenham's error term after j steps,
// shifted by the bias so that the minor step is taken when it is positive, is
//     e(j) = (2·b·j + a - 1 + bias) mod (2·a) + 2·b - 2·a + 1.
// Both follow from the line's own equation, so clipping can start the walk at the first visible
// step and stop at the last without visiting anything in between.

struct QuotientRemainder {
    uint64_t quotient;
    uint64_t remainder;
};

// floor((x·y + z) / d) and the remainder, exactly, without a 128-bit type: the product can reach
// 2^66 here. Valid for x, y < 2^35, z < 2^51, 0 < d < 2^36 and a quotient that fits 64 bits.
QuotientRemainder MulDiv(uint64_t x, uint64_t y, uint64_t z, uint64_t d) {
    if ((x >> 32) == 0 && (y >> 31) == 0) {  // the usual case: x·y + z fits 64 bits
        const uint64_t n = x * y + z;
        return {n / d, n % d};
    }
    const uint64_t high = x * (y >> 16);  // x·y = high·2^16 + x·(y mod 2^16)
    const uint64_t low = x * (y & 0xFFFFu) + z;
    const uint64_t rest = ((high % d) << 16) + low;
    return {((high / d) << 16) + rest / d, rest % d};
}

struct Span {
    int64_t first;
    int64_t last;

    bool IsEmpty() const { return last < first; }
};

Span Intersect(const Span& s, const Span& t) {
    return {std::max(s.first, t.first), std::min(s.last, t.last)};
}

// The offsets k for which start + direction·k lies on 0 .. extent - 1.
Span OffsetsOnSurface(int64_t start, int64_t direction, int64_t extent) {
    if (direction > 0) return {-start, extent - 1 - start};
    return {start - (extent - 1), start};
}

// One line in major/minor terms: the major axis is x when |dx| > |dy|, otherwise y.
struct Walk {
    bool xMajor;
    int64_t majorStart, minorStart;
    int64_t majorDirection, minorDirection;  // +1 or -1
    uint64_t a, b;                           // major and minor lengths, a > 0, a >= b
    uint64_t bias;
    int64_t majorExtent, minorExtent;  // the surface's size along each axis
};

Walk MakeWalk(TPoint from, TPoint to, int64_t width, int64_t height) {
    const int64_t dx = int64_t{to.X} - from.X;
    const int64_t dy = int64_t{to.Y} - from.Y;
    const auto ax = static_cast<uint64_t>(dx < 0 ? -dx : dx);
    const auto ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    const int64_t sx = dx < 0 ? -1 : 1;
    const int64_t sy = dy < 0 ? -1 : 1;
    if (ax > ay) return {true, from.X, from.Y, sx, sy, ax, ay, dy < 0 ? 1u : 0u, width, height};
    return {false, from.Y, from.X, sy, sx, ay, ax, dx < 0 ? 1u : 0u, height, width};
}

struct StepState {
    uint64_t minorOffset;
    int64_t error;
};

// The minor offset and the error term at a step; the first step needs no division.
StepState StateAt(const Walk& w, uint64_t step) {
    const QuotientRemainder q = step == 0 ? QuotientRemainder{0, w.a - 1 + w.bias}
                                          : MulDiv(2 * w.b, step, w.a - 1 + w.bias, 2 * w.a);
    return {q.quotient,
            static_cast<int64_t>(q.remainder + 2 * w.b + 1) - static_cast<int64_t>(2 * w.a)};
}

// The minor offset at a step. Neither does the line's own last step need a division:
// m(a - 1) = b + floor((a - 2b - 1 + bias) / (2a)), and that fraction lies in [-1, 1).
uint64_t MinorOffsetAt(const Walk& w, uint64_t step) {
    if (step + 1 == w.a) return w.b - (w.a + w.bias <= 2 * w.b ? 1 : 0);
    return StateAt(w, step).minorOffset;
}

// The first step whose minor offset is at least k, for 1 <= k <= b: the least j with
// 2·b·j >= a·(2k - 1) + 1 - bias.
int64_t FirstStepReaching(const Walk& w, int64_t k) {
    const auto odd = static_cast<uint64_t>(2 * k - 1);
    return static_cast<int64_t>(MulDiv(w.a, odd, 2 * w.b - w.bias, 2 * w.b).quotient);
}

// The first and last step whose pixel lies on the surface. The minor offset never decreases
// along the walk, so the visible steps are one run.
Span VisibleSteps(const Walk& w) {
    const auto a = static_cast<int64_t>(w.a);
    const auto b = static_cast<int64_t>(w.b);
    const Span steps =
        Intersect(OffsetsOnSurface(w.majorStart, w.majorDirection, w.majorExtent), {0, a - 1});
    const Span minors =
        Intersect(OffsetsOnSurface(w.minorStart, w.minorDirection, w.minorExtent), {0, b});
    if (steps.IsEmpty() || minors.IsEmpty()) return {0, -1};
    Span visible = steps;
    if (minors.first > 0)
        visible.first = std::max(visible.first, FirstStepReaching(w, minors.first));
    if (minors.last < b)
        visible.last = std::min(visible.last, FirstStepReaching(w, minors.last + 1) - 1);
    return visible;
}

TPoint PixelAt(const Walk& w, int64_t step, uint64_t minorOffset) {
    const auto minor = static_cast<int64_t>(minorOffset);
    const auto major = static_cast<int32_t>(w.majorStart + w.majorDirection * step);
    const auto other = static_cast<int32_t>(w.minorStart + w.minorDirection * minor);
    return w.xMajor ? TPoint{major, other} : TPoint{other, major};
}

// The two things a pen does to a pixel, as the bodies of the line loop below.
struct CopyPixel {
    TPixel color;
    void operator()(TPixel* p) const { *p = color; }
};

struct XorPixel {
    TPixel bits;
    void operator()(TPixel* p) const { *p ^= bits; }
};

// The inner loop of every line but a horizontal one: count >= 1 pixels from p, with p only
// ever moved onto pixels of the line, so that no pointer outside the surface is formed.
//
// A line whose minor length b is at most half its major length a takes a minor step on at
// most one of any two consecutive steps, so the loop draws two pixels a turn and decides the
// pair's two steps from the one error term e before it: the step inside the pair is diagonal
// when e > 0, and the pair as a whole moves on the minor axis once when e + 2b > 0. That halves
// the decisions that depend on one another. A steeper line is walked in sheared coordinates,
// where its diagonal steps are the straight ones: strides S + T and -T, minor length a - b,
// error 1 - e.
template <typename Apply>
void RunBresenham(TPixel* p, std::ptrdiff_t majorStride, std::ptrdiff_t minorStride,
                  int64_t error, int64_t twoB, int64_t twoA, int64_t count, Apply apply) {
    if (2 * twoB > twoA) {
        majorStride += minorStride;
        minorStride = -minorStride;
        twoB = twoA - twoB;
        error = 1 - error;
    }
    const std::ptrdiff_t diagonalStride = majorStride + minorStride;
    const int64_t pairChange = 2 * twoB;
    // Every pair but the last moves on to the pixel after it.
    for (int64_t pairs = (count - 1) / 2; pairs > 0; --pairs) {
        apply(p);
        apply(p + (error > 0 ? diagonalStride : majorStride));
        const bool minorStep = error + twoB > 0;
        p += 2 * majorStride + (minorStep ? minorStride : 0);
        error += pairChange - (minorStep ? twoA : 0);
    }
    apply(p);
    if (count % 2 == 0) apply(p + (error > 0 ? diagonalStride : majorStride));
}

void RunBresenham(TPixel* p, std::ptrdiff_t majorStride, std::ptrdiff_t minorStride,
                  int64_t error, int64_t twoB, int64_t twoA, int64_t count, RasterOp op) {
    if (op.keep == 0) {
        RunBresenham(p, majorStride, minorStride, error, twoB, twoA, count, CopyPixel{op.flip});
    } else {  // a pen's only other operation: exclusive-or, keeping every bit
        RunBresenham(p, majorStride, minorStride, error, twoB, twoA, count, XorPixel{op.flip});
    }
}

// The box of two pixels on the surface, so that its edges fit 32 bits.
TRect PixelBounds(TPoint p, TPoint q) {
    return Rect(std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X) + 1,
                std::max(p.Y, q.Y) + 1);
}

// The visible part of a line, ready to draw: its first pixel, the strides of a straight and of
// a minor step, the error term there, and how many pixels.
struct LineRun {
    TPixel* start;
    std::ptrdiff_t majorStride, minorStride;
    int64_t error, twoB, twoA, count;
    TRect touched;
    bool horizontal;
};

bool OnSurface(TPoint p, const Surface& surface) {
    return p.X >= 0 && p.X < surface.Width && p.Y >= 0 && p.Y < surface.Height;
}

// A line with both ends on the surface, the usual case: every step shows and the walk starts at
// the line's own start, so the rule's formulas reduce to a few operations, all in 32 bits since
// a side is at most kMaxSide.
LineRun PlanLineOnSurface(const Surface& surface, TPoint from, TPoint to) {
    const int32_t dx = to.X - from.X;
    const int32_t dy = to.Y - from.Y;
    const int32_t ax = dx < 0 ? -dx : dx;
    const int32_t ay = dy < 0 ? -dy : dy;
    const bool xMajor = ax > ay;
    const int32_t a = xMajor ? ax : ay;
    const int32_t b = xMajor ? ay : ax;
    const int32_t bias = xMajor ? (dy < 0) : (dx < 0);
    const int32_t sx = dx < 0 ? -1 : 1;
    const int32_t sy = dy < 0 ? -1 : 1;
    // The last pixel, one major step short of the end: its minor offset is b or b - 1.
    const int32_t lastMinor = b - (a + bias <= 2 * b ? 1 : 0);
    const TPoint last = xMajor ? TPoint{to.X - sx, from.Y + sy * lastMinor}
                               : TPoint{from.X + sx * lastMinor, to.Y - sy};
    const std::ptrdiff_t yStride = std::ptrdiff_t{sy} * surface.Width;
    return {surface.Row(from.Y) + from.X,
            xMajor ? sx : yStride,
            xMajor ? yStride : sx,
            2 * b - a + bias,
            2 * b,
            2 * a,
            a,
            PixelBounds(from, last),
            xMajor && b == 0};
}

// Any other line: the visible steps and the state at the first come from the line's own
// equation, so a line costs what it shows, however far its ends lie.
LineRun PlanClippedLine(const Surface& surface, TPoint from, TPoint to) {
    const Walk w = MakeWalk(from, to, surface.Width, surface.Height);
    const Span visible = VisibleSteps(w);
    if (visible.IsEmpty()) return {};
    const StepState state = StateAt(w, static_cast<uint64_t>(visible.first));
    const TPoint first = PixelAt(w, visible.first, state.minorOffset);
    const TPoint last =
        PixelAt(w, visible.last, MinorOffsetAt(w, static_cast<uint64_t>(visible.last)));
    const std::ptrdiff_t width = surface.Width;
    const std::ptrdiff_t xStride = w.xMajor ? w.majorDirection : w.minorDirection;
    const std::ptrdiff_t yStride = (w.xMajor ? w.minorDirection : w.majorDirection) * width;
    return {surface.Row(first.Y) + first.X,
            w.xMajor ? xStride : yStride,
            w.xMajor ? yStride : xStride,
            state.error,
            static_cast<int64_t>(2 * w.b),
            static_cast<int64_t>(2 * w.a),
            visible.last - visible.first + 1,
            PixelBounds(first, last),
            w.xMajor && w.b == 0};
}

}  // namespace

// Draws the visible part of a line of non-zero length and returns the box of the pixels it
// touched.
TRect DrawLine(const Surface& surface, TPoint from, TPoint to, RasterOp op) {
    const LineRun run = OnSurface(from, surface) && OnSurface(to, surface)
                            ? PlanLineOnSurface(surface, from, to)
                            : PlanClippedLine(surface, from, to);
    if (run.count == 0) return {};
    if (run.horizontal) {  // one run along a row, the fastest case
        TPixel* const row = surface.Row(run.touched.Top);
        ApplyToRun(row + run.touched.Left, row + run.touched.Right, op);
    } else {
        RunBresenham(run.start, run.majorStride, run.minorStride, run.error, run.twoB, run.twoA,
                     run.count, op);
    }
    return run.touched;
}

}  // namespace platform::raster
