// Any sequence of pen, brush, MoveTo, LineTo, FillRect and Rectangle with any 32-bit
// coordinates, on a small bitmap. After every operation the whole bitmap must be what the
// pixel model (canvas_model.h) says, the changed rectangle must be that of the touched pixels,
// and the change must have been announced once. Every line is also drawn alone on a fresh
// bitmap of the same size and, where it fits one, on a bitmap large enough to hold all of it:
// the clipped line must touch exactly the pixels the whole line touches there. At the end the
// figures of the sequence, drawn with the exclusive-or pen and then drawn again in another
// order, must leave the surface as it was. AddressSanitizer watches every pixel access.
//
// Input: a byte each for the width and the height (0 to 64), then operations, each a byte for
// its kind followed by its operands; see Reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "canvas_model.h"
#include "platform/graphics.h"

namespace {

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

enum class Kind : uint8_t { PenMode, PenColor, BrushColor, MoveTo, LineTo, FillRect, Rectangle };
constexpr int kKinds = 7;

struct Operation {
    Kind kind;
    int32_t a = 0, b = 0, c = 0, d = 0;
};

// Reads the input; past its end every byte is 0.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    bool AtEnd() const { return left_ == 0; }

    uint8_t Byte() {
        if (left_ == 0) return 0;
        --left_;
        return *data_++;
    }

    uint32_t Word() {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word |= uint32_t{Byte()} << (8 * i);
        return word;
    }

    // Mostly near the bitmap, where clipping decides most, but also anywhere and at the ends
    // of the 32-bit range.
    int32_t Coordinate() {
        switch (Byte() % 8) {
            case 4: return static_cast<int16_t>(Byte() | Byte() << 8);
            case 5: return static_cast<int32_t>(Word());
            case 6: return INT32_MIN + Byte();
            case 7: return INT32_MAX - Byte();
            default: return static_cast<int8_t>(Byte());
        }
    }

    Operation Next() {
        Operation op{static_cast<Kind>(Byte() % kKinds)};
        switch (op.kind) {
            case Kind::PenMode: op.a = Byte() & 1; break;
            case Kind::PenColor:
            case Kind::BrushColor: op.a = static_cast<int32_t>(Word()); break;
            case Kind::MoveTo:
            case Kind::LineTo:
                op.a = Coordinate();
                op.b = Coordinate();
                break;
            case Kind::FillRect:
            case Kind::Rectangle:
                op.a = Coordinate();
                op.b = Coordinate();
                op.c = Coordinate();
                op.d = Coordinate();
                break;
        }
        return op;
    }

private:
    const uint8_t* data_;
    std::size_t left_;
};

void Run(TCanvas& canvas, const Operation& op) {
    switch (op.kind) {
        case Kind::PenMode: canvas.Pen.Mode = op.a ? platform::pmXor : platform::pmCopy; break;
        case Kind::PenColor: canvas.Pen.Color = op.a; break;
        case Kind::BrushColor: canvas.Brush.Color = op.a; break;
        case Kind::MoveTo: canvas.MoveTo(op.a, op.b); break;
        case Kind::LineTo: canvas.LineTo(op.a, op.b); break;
        case Kind::FillRect: canvas.FillRect(platform::Rect(op.a, op.b, op.c, op.d)); break;
        case Kind::Rectangle: canvas.Rectangle(op.a, op.b, op.c, op.d); break;
    }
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
    Check(canvas.TakeChangedRect() == touched, "the changed rectangle is wrong");
    Check(notices == (touched.IsEmpty() ? 0 : 1), "the change was not announced once");
}

// A Rectangle at most two pixels wide or high has no inside for the brush to fill, so with the
// exclusive-or pen it is a figure that drawing again erases.
bool IsExclusiveOrFigure(const Operation& op) {
    switch (op.kind) {
        case Kind::PenColor:
        case Kind::MoveTo:
        case Kind::LineTo: return true;
        case Kind::Rectangle: return int64_t{op.c} - op.a <= 2 || int64_t{op.d} - op.b <= 2;
        default: return false;
    }
}

struct PenState {
    TPoint position;
    platform::TGraphicsColor color;
};

PenState StateOf(const TCanvas& canvas) { return {canvas.PenPos(), canvas.Pen.Color}; }

void Restore(TCanvas& canvas, const PenState& state) {
    canvas.MoveTo(state.position.X, state.position.Y);
    canvas.Pen.Color = state.color;
}

void Play(TCanvas& canvas, const std::vector<Operation>& ops, std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) Run(canvas, ops[i]);
}

// Draws the two halves of the figures, then erases the second half before the first, over
// whatever the sequence left on the bitmap.
void CheckExclusiveOrErases(TBitmap& bitmap, const std::vector<Operation>& ops) {
    std::vector<Operation> figures;
    for (const Operation& op : ops)
        if (IsExclusiveOrFigure(op)) figures.push_back(op);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Mode = platform::pmXor;
    const Surface before = canvasmodel::Snapshot(bitmap);
    const std::size_t half = figures.size() / 2;
    const PenState start = StateOf(canvas);
    Play(canvas, figures, 0, half);
    const PenState middle = StateOf(canvas);
    Play(canvas, figures, half, figures.size());
    Restore(canvas, middle);
    Play(canvas, figures, half, figures.size());
    Restore(canvas, start);
    Play(canvas, figures, 0, half);
    Check(before == bitmap, "exclusive-or figures drawn twice did not restore the surface");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Reader reader(data, size);
    const int32_t width = reader.Byte() % (kMaxSide + 1);
    const int32_t height = reader.Byte() % (kMaxSide + 1);
    std::vector<Operation> ops;
    while (!reader.AtEnd() && ops.size() < kMaxOperations) ops.push_back(reader.Next());

    TBitmap bitmap;
    bitmap.SetSize(width, height);
    int notices = 0;
    bitmap.Canvas().OnChange = [&notices] { ++notices; };
    for (const Operation& op : ops) RunChecked(bitmap, op, notices);
    CheckExclusiveOrErases(bitmap, ops);
    return 0;
}
