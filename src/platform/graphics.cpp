#include "platform/graphics.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "platform/sysutils.h"

namespace platform {
namespace {

constexpr TPixel kBlack = 0xFF000000u;
constexpr TPixel kColourBits = 0x00FFFFFFu;

// Every raster operation is D = (D & keep) ^ flip: copy keeps nothing and flips in the colour,
// exclusive-or keeps everything and flips the colour bits.
struct RasterOp {
    TPixel keep;
    TPixel flip;
};

constexpr RasterOp CopyOp(TGraphicsColor color) { return {0u, PixelFromColor(color)}; }

constexpr RasterOp PenOp(const TPen& pen) {
    if (pen.Mode == pmXor) return {~0u, PixelFromColor(pen.Color) & kColourBits};
    return CopyOp(pen.Color);
}

// A rectangle in 64 bits, columns left .. right - 1 of rows top .. bottom - 1, so that edges such
// as right - 1 exist for every 32-bit input.
struct Box {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;

    bool IsEmpty() const { return right <= left || bottom <= top; }
};

Box ClipToSurface(const Box& box, int64_t width, int64_t height) {
    return {std::max<int64_t>(box.left, 0), std::max<int64_t>(box.top, 0),
            std::min(box.right, width), std::min(box.bottom, height)};
}

// Only called with boxes clipped to the surface, whose edges all fit 32 bits.
TRect ToRect(const Box& box) {
    return Rect(static_cast<int32_t>(box.left), static_cast<int32_t>(box.top),
                static_cast<int32_t>(box.right), static_cast<int32_t>(box.bottom));
}

void ApplyToRun(TPixel* first, TPixel* last, RasterOp op) {
    if (op.keep == 0) {
        std::fill(first, last, op.flip);
    } else {
        for (TPixel* p = first; p != last; ++p) *p = (*p & op.keep) ^ op.flip;
    }
}

// Applies op to every pixel of a box that lies on the bitmap; callers clip. Rows that span the
// whole width lie end to end and are done as one run.
void ApplyToBox(TBitmap& bitmap, const Box& box, RasterOp op) {
    const auto top = static_cast<int32_t>(box.top);
    if (box.left == 0 && box.right == bitmap.Width()) {
        ApplyToRun(bitmap.ScanLine(top), bitmap.ScanLine(top) + (box.bottom - top) * box.right,
                   op);
        return;
    }
    for (int32_t y = top; y < box.bottom; ++y) {
        TPixel* const first = bitmap.ScanLine(y) + box.left;
        ApplyToRun(first, first + (box.right - box.left), op);
    }
}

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
// ever moved onto pixels of the line, so that no pointer outside the bitmap is formed.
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

// The box of two pixels on the bitmap, so that its edges fit 32 bits.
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

bool OnSurface(TPoint p, const TBitmap& bitmap) {
    return p.X >= 0 && p.X < bitmap.Width() && p.Y >= 0 && p.Y < bitmap.Height();
}

// A line with both ends on the surface, the usual case: every step shows and the walk starts at
// the line's own start, so the rule's formulas reduce to a few operations, all in 32 bits since
// a side is at most kMaxSide.
LineRun PlanLineOnSurface(TBitmap& bitmap, TPoint from, TPoint to) {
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
    const std::ptrdiff_t yStride = std::ptrdiff_t{sy} * bitmap.Width();
    return {bitmap.ScanLine(from.Y) + from.X,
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
LineRun PlanClippedLine(TBitmap& bitmap, TPoint from, TPoint to) {
    const Walk w = MakeWalk(from, to, bitmap.Width(), bitmap.Height());
    const Span visible = VisibleSteps(w);
    if (visible.IsEmpty()) return {};
    const StepState state = StateAt(w, static_cast<uint64_t>(visible.first));
    const TPoint first = PixelAt(w, visible.first, state.minorOffset);
    const TPoint last =
        PixelAt(w, visible.last, MinorOffsetAt(w, static_cast<uint64_t>(visible.last)));
    const std::ptrdiff_t width = bitmap.Width();
    const std::ptrdiff_t xStride = w.xMajor ? w.majorDirection : w.minorDirection;
    const std::ptrdiff_t yStride = (w.xMajor ? w.minorDirection : w.majorDirection) * width;
    return {bitmap.ScanLine(first.Y) + first.X,
            w.xMajor ? xStride : yStride,
            w.xMajor ? yStride : xStride,
            state.error,
            static_cast<int64_t>(2 * w.b),
            static_cast<int64_t>(2 * w.a),
            visible.last - visible.first + 1,
            PixelBounds(first, last),
            w.xMajor && w.b == 0};
}

// Draws the visible part of a line of non-zero length and returns the box of the pixels it
// touched.
TRect DrawLine(TBitmap& bitmap, TPoint from, TPoint to, RasterOp op) {
    const LineRun run = OnSurface(from, bitmap) && OnSurface(to, bitmap)
                            ? PlanLineOnSurface(bitmap, from, to)
                            : PlanClippedLine(bitmap, from, to);
    if (run.count == 0) return {};
    if (run.horizontal) {  // one run along a row, the fastest case
        TPixel* const row = bitmap.ScanLine(run.touched.Top);
        ApplyToRun(row + run.touched.Left, row + run.touched.Right, op);
    } else {
        RunBresenham(run.start, run.majorStride, run.minorStride, run.error, run.twoB, run.twoA,
                     run.count, op);
    }
    return run.touched;
}

// ---- Colour texts ---------------------------------------------------------------------------

int DigitValue(char c, int base) {
    int value = 36;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'z')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// The digits as a number no larger than limit, or false when they are not all digits of the
// base or the number is larger.
bool ParseDigits(std::string_view digits, int base, uint64_t limit, uint64_t& value) {
    if (digits.empty()) return false;
    value = 0;
    for (const char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0) return false;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > limit) return false;
    }
    return true;
}

// "$" and hexadecimal digits up to FFFFFFFF, taken as a 32-bit pattern, or an optional sign and
// decimal digits within the 32-bit range.
std::optional<TGraphicsColor> ParseColor(std::string_view text) {
    uint64_t value = 0;
    if (!text.empty() && text.front() == '$') {
        if (!ParseDigits(text.substr(1), 16, 0xFFFFFFFFu, value)) return std::nullopt;
        return static_cast<TGraphicsColor>(static_cast<uint32_t>(value));
    }
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (!ParseDigits(text, 10, negative ? 0x80000000u : 0x7FFFFFFFu, value)) return std::nullopt;
    return static_cast<TGraphicsColor>(negative ? -static_cast<int64_t>(value)
                                                : static_cast<int64_t>(value));
}

// ---- Changed area ---------------------------------------------------------------------------

// Rectangle arithmetic for the changed area; every rectangle here lies on the bitmap, so its
// edges are small and its area fits 64 bits.
TRect Union(const TRect& a, const TRect& b) {
    return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                std::max(a.Bottom, b.Bottom));
}

bool Contains(const TRect& outer, const TRect& inner) {
    return outer.Left <= inner.Left && outer.Top <= inner.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// Overlap, or share an edge or a corner.
bool Touch(const TRect& a, const TRect& b) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

int64_t Area(const TRect& r) { return int64_t{r.Right - r.Left} * (r.Bottom - r.Top); }

}  // namespace

TGraphicsColor StringToColor(std::string_view text) {
    if (const auto color = ParseColor(text)) return *color;
    throw Exception("\"" + std::string(text) + "\" is not a valid colour");
}

// ---- TCanvas --------------------------------------------------------------------------------

void TCanvas::MoveTo(int32_t x, int32_t y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int32_t x, int32_t y) {
    const TPoint from = penPos_;
    penPos_ = {x, y};
    if (from == penPos_) return;  // a line of length zero colours nothing
    noteChanged(DrawLine(bitmap_, from, penPos_, PenOp(Pen)));
}

void TCanvas::FillRect(const TRect& rect) {
    const Box box = ClipToSurface({rect.Left, rect.Top, rect.Right, rect.Bottom}, bitmap_.Width(),
                                  bitmap_.Height());
    if (box.IsEmpty()) return;
    ApplyToBox(bitmap_, box, CopyOp(Brush.Color));
    noteChanged(ToRect(box));
}

void TCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const Box whole{left, top, right, bottom};
    const int64_t width = bitmap_.Width();
    const int64_t height = bitmap_.Height();
    const Box visible = ClipToSurface(whole, width, height);
    if (whole.IsEmpty() || visible.IsEmpty()) return;

    // The outline as up to four disjoint boxes, so that every corner is touched once even when
    // the rectangle is only one or two pixels wide or high.
    const int64_t lastColumn = whole.right - 1;
    const int64_t lastRow = whole.bottom - 1;
    const Box edges[] = {
        {whole.left, whole.top, whole.right, whole.top + 1},
        {whole.left, lastRow > whole.top ? lastRow : whole.bottom, whole.right, whole.bottom},
        {whole.left, whole.top + 1, whole.left + 1, lastRow},
        {lastColumn > whole.left ? lastColumn : whole.right, whole.top + 1, whole.right, lastRow},
    };
    const RasterOp pen = PenOp(Pen);
    for (const Box& edge : edges) {
        const Box part = ClipToSurface(edge, width, height);
        if (!part.IsEmpty()) ApplyToBox(bitmap_, part, pen);
    }
    const Box inside =
        ClipToSurface({whole.left + 1, whole.top + 1, lastColumn, lastRow}, width, height);
    if (!inside.IsEmpty()) ApplyToBox(bitmap_, inside, CopyOp(Brush.Color));
    noteChanged(ToRect(visible));
}

TGraphicsColor TCanvas::Pixels(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return -1;
    return ColorFromPixel(bitmap_.ScanLine(y)[x]);
}

std::vector<TRect> TCanvas::TakeChangedRects() {
    std::vector<TRect> rects(changed_.begin(), changed_.begin() + changedCount_);
    changedCount_ = 0;
    return rects;
}

TRect TCanvas::TakeChangedRect() {
    TRect bounds;
    for (int i = 0; i < changedCount_; ++i)
        bounds = i == 0 ? changed_[i] : Union(bounds, changed_[i]);
    changedCount_ = 0;
    return bounds;
}

void TCanvas::noteChanged(const TRect& rect) {
    if (rect.IsEmpty()) return;
    const bool wasEmpty = changedCount_ == 0;
    addChanged(rect);
    if (wasEmpty && OnChange) OnChange();
}

void TCanvas::addChanged(TRect rect) {
    for (int i = 0; i < changedCount_; ++i)
        if (Contains(changed_[i], rect)) return;  // the usual case once an area is marked
    // A merged box can reach boxes that the new one did not, so look again after each merge.
    for (int i = 0; i < changedCount_;) {
        if (Touch(changed_[i], rect)) {
            rect = Union(rect, changed_[i]);
            removeChanged(i);
            i = 0;
        } else {
            ++i;
        }
    }
    changed_[changedCount_++] = rect;
    if (changedCount_ > kMaxChangedRects) mergeClosestChanged();
}

// Merges the two rectangles whose bounding box adds the least area to what they cover.
void TCanvas::mergeClosestChanged() {
    int first = 0, second = 1;
    int64_t leastAdded = INT64_MAX;
    for (int i = 0; i < changedCount_; ++i) {
        for (int j = i + 1; j < changedCount_; ++j) {
            const int64_t added = Area(Union(changed_[i], changed_[j])) - Area(changed_[i]) -
                                  Area(changed_[j]);
            if (added < leastAdded) {
                leastAdded = added;
                first = i;
                second = j;
            }
        }
    }
    const TRect merged = Union(changed_[first], changed_[second]);
    removeChanged(second);  // the later one first, so that the earlier index stays valid
    removeChanged(first);
    addChanged(merged);
}

void TCanvas::removeChanged(int index) { changed_[index] = changed_[--changedCount_]; }

// ---- TBitmap --------------------------------------------------------------------------------

TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t width, int32_t height) {
    if (width > kMaxSide || height > kMaxSide) {
        throw EOutOfResources("Drawing area " + std::to_string(width) + " x " +
                              std::to_string(height) + " is too large: at most " +
                              std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) +
                              " pixels");
    }
    // Each side is kept on its own, so that a width set while the height is still 0 survives
    // until the height arrives.
    const int32_t newWidth = std::max(width, 0);
    const int32_t newHeight = std::max(height, 0);
    const auto count = static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight);
    std::unique_ptr<TPixel[]> pixels;
    if (count > 0) {
        try {
            pixels.reset(new TPixel[count]);
        } catch (const std::bad_alloc&) {
            throw EOutOfResources("Not enough memory for a drawing area of " +
                                  std::to_string(newWidth) + " x " + std::to_string(newHeight) +
                                  " pixels");
        }
        std::fill(pixels.get(), pixels.get() + count, kBlack);
    }
    pixels_ = std::move(pixels);
    width_ = newWidth;
    height_ = newHeight;
}

bool operator==(const TBitmap& a, const TBitmap& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_) return false;
    const auto count = static_cast<std::size_t>(a.width_) * static_cast<std::size_t>(a.height_);
    return count == 0 || std::equal(a.pixels_.get(), a.pixels_.get() + count, b.pixels_.get());
}

}  // namespace platform
