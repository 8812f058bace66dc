// Any sequence of pen, brush, MoveTo, LineTo, FillRect and Rectangle with any 32-bit
// coordinates, on a small bitmap. After every operation the whole bitmap must be what the
// pixel model (canvas_model.h) says, the changed rectangle must be that of the touched pixels,
// and the change must have been announced once. Every line is also drawn alone on a fresh
// bitmap of the same size and, where it fits one, on a bitmap large enough to hold all of it:
// the clipped line must touch exactly the pixels the whole line touches there. At the end the
// figures of the sequence, drawn with the exclusive-or pen and then drawn again in another
// order, must leave the surface as it was, and the changed rectangles gathered over all of them
// must still cover what they touched. AddressSanitizer watches every pixel access.
//
// Input: a byte each for the width and the height (0 to 64), then operations (see
// canvas_operations.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "canvas_model.h"
#include "canvas_operations.h"
#include "platform/graphics.h"

namespace {

using canvasops::Kind;
using canvasops::Operation;
using canvasops::Run;
using canvasmodel::Mask;
using canvasmodel::Surface;
using platform::TBitmap;
using platform::TCanvas;
using platform::TPixel;
using platform::TPoint;
using platform::TRect;

constexpr int32_t kMaxSide = 64;
constexpr std::size_t kMaxOperations = 64;
constexpr int64_t kMaxWideArea = int64_t{1} << 17;  // Pixels of the bitmap that holds a line.

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "canvas fuzzing: %s\n", what);
    std::abort();
}

// The line drawn alone with a white exclusive-or pen on a black bitmap.
std::unique_ptr<TBitmap> DrawnAlone(int64_t width, int64_t height, TPoint from, TPoint to) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    bitmap->Canvas().Pen = {platform::pmXor, 0xFFFFFF};
    bitmap->Canvas().MoveTo(from.X, from.Y);
    bitmap->Canvas().LineTo(to.X, to.Y);
    return bitmap;
}

bool FitsABitmap(int64_t width, int64_t height) {
    return width <= TBitmap::kMaxSide && height <= TBitmap::kMaxSide &&
           width * height <= kMaxWideArea;
}

// The same line on a bitmap that holds both its ends and the small bitmap, shifted so that
// nothing of it is clipped; the part where the small bitmap lies must match the clipped line.
void CheckAgainstWholeLine(const Mask& clipped, TPoint from, TPoint to) {
    if (clipped.width == 0 || clipped.height == 0) return;
    const int64_t left = std::min({int64_t{0}, int64_t{from.X}, int64_t{to.X}});
    const int64_t top = std::min({int64_t{0}, int64_t{from.Y}, int64_t{to.Y}});
    const int64_t right =
        std::max({int64_t{clipped.width}, int64_t{from.X} + 1, int64_t{to.X} + 1});
    const int64_t bottom =
        std::max({int64_t{clipped.height}, int64_t{from.Y} + 1, int64_t{to.Y} + 1});
    if (!FitsABitmap(right - left, bottom - top)) return;
    const auto shift = [](int32_t v, int64_t by) { return static_cast<int32_t>(v - by); };
    const auto whole =
        DrawnAlone(right - left, bottom - top, {shift(from.X, left), shift(from.Y, top)},
                   {shift(to.X, left), shift(to.Y, top)});
    for (int64_t y = 0; y < clipped.height; ++y) {
        const TPixel* row = whole->ScanLine(static_cast<int32_t>(y - top)) - left;
        for (int64_t x = 0; x < clipped.width; ++x) {
            const auto inClipped = static_cast<std::size_t>(y * clipped.width + x);
            Check((row[x] == 0xFFFFFFFFu) == clipped.touched[inClipped],
                  "a clipped line differs from the same line drawn whole");
        }
    }
}

// Runs one operation and holds the bitmap, the pen position, the changed rectangle and the
// change notice against the model.
void RunChecked(TBitmap& bitmap, const Operation& op, int& notices) {
    TCanvas& canvas = bitmap.Canvas();
    Surface expected = canvasmodel::Snapshot(bitmap);
    TRect touched{};
    TPoint penAfter = canvas.PenPos();
    switch (op.kind) {
        case Kind::MoveTo: penAfter = {op.a, op.b}; break;
        case Kind::LineTo: {
            const TPoint from = canvas.PenPos();
            penAfter = {op.a, op.b};
            const Mask line = canvasmodel::LinePixels(from.X, from.Y, op.a, op.b, bitmap.Width(),
                                                      bitmap.Height());
            const Mask alone = canvasmodel::WhitePixels(
                *DrawnAlone(bitmap.Width(), bitmap.Height(), from, penAfter));
            Check(alone == line, "a line touched other pixels than the line rule says");
            CheckAgainstWholeLine(alone, from, penAfter);
            canvasmodel::ApplyPen(expected, line, canvas.Pen);
            touched = line.Bounds();
            break;
        }
        case Kind::FillRect:
            touched = canvasmodel::ApplyFill(expected, platform::Rect(op.a, op.b, op.c, op.d),
                                             canvas.Brush.Color);
            break;
        case Kind::Rectangle:
            touched = canvasmodel::ApplyRectangle(expected, platform::Rect(op.a, op.b, op.c, op.d),
                                                  canvas.Pen, canvas.Brush.Color);
            break;
        default: break;
    }
    notices = 0;
    Run(canvas, op);
    Check(expected == bitmap, "the bitmap is not what the operation must leave");
    Check(canvas.PenPos() == penAfter, "the current point is wrong");
    const std::vector<TRect> changed = canvas.TakeChangedRects();
    Check(touched.IsEmpty() ? changed.empty() : changed == std::vector<TRect>{touched},
          "the changed rectangle of one operation is wrong");
    Check(notices == (touched.IsEmpty() ? 0 : 1), "the change was not announced once");
}

// With the exclusive-or pen a line and a Rectangle, its inside included, are figures that
// drawing again erases; only FillRect replaces what it covers.
bool IsExclusiveOrFigure(const Operation& op) {
    switch (op.kind) {
        case Kind::PenColor:
        case Kind::BrushColor:
        case Kind::MoveTo:
        case Kind::LineTo:
        case Kind::Rectangle: return true;
        default: return false;
    }
}

struct DrawingState {
    TPoint position;
    platform::TGraphicsColor pen;
    platform::TGraphicsColor brush;
};

DrawingState StateOf(const TCanvas& canvas) {
    return {canvas.PenPos(), canvas.Pen.Color, canvas.Brush.Color};
}

void Restore(TCanvas& canvas, const DrawingState& state) {
    canvas.MoveTo(state.position.X, state.position.Y);
    canvas.Pen.Color = state.pen;
    canvas.Brush.Color = state.brush;
}

// Runs the operations and adds what each touches, as the model says, to touched.
void Play(TCanvas& canvas, const std::vector<Operation>& ops, std::size_t first, std::size_t end,
          Mask& touched) {
    for (std::size_t i = first; i < end; ++i) {
        const Operation& op = ops[i];
        const TPoint from = canvas.PenPos();
        if (op.kind == Kind::LineTo)
            touched.Add(canvasmodel::LinePixels(from.X, from.Y, op.a, op.b, touched.width,
                                                touched.height));
        if (op.kind == Kind::Rectangle && int64_t{op.c} > op.a && int64_t{op.d} > op.b)
            touched.Add(canvasmodel::BoxPixels(platform::Rect(op.a, op.b, op.c, op.d),
                                               touched.width, touched.height));
        Run(canvas, op);
    }
}

bool Touch(const TRect& a, const TRect& b) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// After many operations the changed rectangles still cover every touched pixel, lie on the
// bitmap, keep apart from each other and stay within their number; the change was announced
// once.
void CheckChangedRects(TCanvas& canvas, const Mask& touched, int notices) {
    const std::vector<TRect> rects = canvas.TakeChangedRects();
    Check(rects.empty() == !touched.Any(), "changed rectangles without a change, or none");
    Check(notices == (touched.Any() ? 1 : 0), "the changes were not announced once");
    Check(rects.size() <= static_cast<std::size_t>(TCanvas::kMaxChangedRects),
          "too many changed rectangles");
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const TRect& r = rects[i];
        Check(!r.IsEmpty() && r.Left >= 0 && r.Top >= 0 && r.Right <= touched.width &&
                  r.Bottom <= touched.height,
              "a changed rectangle is empty or reaches off the bitmap");
        for (std::size_t j = 0; j < i; ++j)
            Check(!Touch(r, rects[j]), "two changed rectangles overlap or touch");
    }
    for (int32_t y = 0; y < touched.height; ++y)
        for (int32_t x = 0; x < touched.width; ++x) {
            if (!touched.touched[static_cast<std::size_t>(y) * touched.width + x]) continue;
            const auto covers = [x, y](const TRect& r) {
                return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            };
            Check(std::any_of(rects.begin(), rects.end(), covers),
                  "a touched pixel lies in no changed rectangle");
        }
}

// Draws the two halves of the figures, then erases the second half before the first, over
// whatever the sequence left on the bitmap; the changed rectangles are taken only at the end.
void CheckExclusiveOrErases(TBitmap& bitmap, const std::vector<Operation>& ops, int& notices) {
    std::vector<Operation> figures;
    for (const Operation& op : ops)
        if (IsExclusiveOrFigure(op)) figures.push_back(op);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Mode = platform::pmXor;
    const Surface before = canvasmodel::Snapshot(bitmap);
    Mask touched(bitmap.Width(), bitmap.Height());
    notices = 0;
    const std::size_t half = figures.size() / 2;
    const DrawingState start = StateOf(canvas);
    Play(canvas, figures, 0, half, touched);
    const DrawingState middle = StateOf(canvas);
    Play(canvas, figures, half, figures.size(), touched);
    Restore(canvas, middle);
    Play(canvas, figures, half, figures.size(), touched);
    Restore(canvas, start);
    Play(canvas, figures, 0, half, touched);
    Check(before == bitmap, "exclusive-or figures drawn twice did not restore the surface");
    CheckChangedRects(canvas, touched, notices);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    canvasops::Reader reader(data, size);
    const int32_t width = reader.Byte() % (kMaxSide + 1);
    const int32_t height = reader.Byte() % (kMaxSide + 1);
    std::vector<Operation> ops;
    while (!reader.AtEnd() && ops.size() < kMaxOperations) ops.push_back(reader.Next());

    TBitmap bitmap;
    bitmap.SetSize(width, height);
    int notices = 0;
    bitmap.Canvas().OnChange = [&notices] { ++notices; };
    for (const Operation& op : ops) RunChecked(bitmap, op, notices);
    CheckExclusiveOrErases(bitmap, ops, notices);
    return 0;
}
