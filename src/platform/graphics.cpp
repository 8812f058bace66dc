#include "platform/graphics.h"

#include "platform/lines.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

namespace platform {

using raster::ApplyToRun;
using raster::CopyOp;
using raster::DrawLine;
using raster::ModeOp;
using raster::RasterOp;

namespace {

RasterOp PenOp(const TPen& pen) { return ModeOp(pen.Mode, pen.Color); }

// The bitmap's pixels as the line walker sees them.
raster::Surface SurfaceOf(TBitmap& bitmap) {
    const bool hasPixels = bitmap.Width() > 0 && bitmap.Height() > 0;
    return {hasPixels ? bitmap.ScanLine(0) : nullptr, bitmap.Width(), bitmap.Height()};
}

constexpr TPixel kBlack = 0xFF000000u;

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

// ---- Colour texts ---------------------------------------------------------------------------

// "$" and hexadecimal digits up to FFFFFFFF, taken as a 32-bit pattern, or an optional sign and
// decimal digits within the 32-bit range.
std::optional<TGraphicsColor> ParseColor(std::string_view text) {
    if (text.starts_with('$')) return ParseInt32(text.substr(1), 16, Sign::None);
    const Sign sign = TakeSign(text);
    return ParseInt32(text, 10, sign);
}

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
    noteChanged(DrawLine(SurfaceOf(bitmap_), from, penPos_, PenOp(Pen)));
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
    // The inside takes the pen's mode as well, as on Windows; only FillRect ignores the mode.
    const Box inside =
        ClipToSurface({whole.left + 1, whole.top + 1, lastColumn, lastRow}, width, height);
    if (!inside.IsEmpty()) ApplyToBox(bitmap_, inside, ModeOp(Pen.Mode, Brush.Color));
    noteChanged(ToRect(visible));
}

TGraphicsColor TCanvas::Pixels(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return -1;
    return ColorFromPixel(bitmap_.ScanLine(y)[x]);
}

std::vector<TRect> TCanvas::TakeChangedRects() { return changed_.Take(); }

TRect TCanvas::TakeChangedRect() { return changed_.TakeBounds(); }

void TCanvas::noteChanged(const TRect& rect) {
    if (rect.IsEmpty()) return;
    const bool wasEmpty = changed_.IsEmpty();
    changed_.Add(rect);
    if (wasEmpty && OnChange) OnChange();
}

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
