// Bitmaps and the canvas that every drawing of the program goes through, on the value types of
// graphtypes.h, and the colour texts of the settings file.
//
// The canvas colours exactly the pixels the Windows graphics device interface colours for a
// one-pixel solid pen (a line leaves out its end pixel; ties round towards the smaller minor
// coordinate), in copy or exclusive-or mode, and clips arithmetically, so a line costs what it
// shows on the bitmap, however long it is. Every coordinate may be any 32-bit value.
//
// Standard library only: this file is part of the core that builds and is tested without Qt.
#pragma once

#include "platform/changedarea.h"
#include "platform/graphtypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

// "$" followed by hexadecimal digits gives that number ("$FF0000" is blue); an optional sign and
// decimal digits give that number. Anything else raises Exception naming the text.
TGraphicsColor StringToColor(std::string_view text);

struct TPen {
    TPenMode Mode = pmCopy;
    TGraphicsColor Color = 0x000000;
};

struct TBrush {
    TGraphicsColor Color = 0xFFFFFF;
};

class TBitmap;

class TCanvas {
public:
    TPen Pen;
    TBrush Brush;

    // Called after a drawing operation that touched pixels and found nothing changed since the
    // last take, so at most once between two calls of TakeChangedRects (or TakeChangedRect):
    // the window uses it to schedule a repaint. An operation that touches no pixel does not
    // call it.
    std::function<void()> OnChange;

    // Sets the current point; draws nothing.
    void MoveTo(int32_t x, int32_t y);

    // Draws from the current point to (x, y) with the pen, leaving out (x, y), and makes (x, y)
    // the current point.
    void LineTo(int32_t x, int32_t y);

    // Paints the rectangle in the brush colour, replacing the pixels whatever the pen mode.
    // A rectangle with Right <= Left or Bottom <= Top paints nothing.
    void FillRect(const TRect& rect);

    // Outlines columns left and right - 1 and rows top and bottom - 1 with the pen and fills the
    // inside with the brush, both in the pen's mode, as the Windows call does: in exclusive-or
    // mode the outline is flipped by the pen colour and the inside by the brush colour. Each
    // pixel is touched once, also where the rectangle is only one or two pixels wide or high
    // and has no inside. An empty rectangle (right <= left or bottom <= top) draws nothing.
    // Like the Windows call, it leaves the current point alone.
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // The colour of one pixel, or -1 where (x, y) lies outside the bitmap.
    TGraphicsColor Pixels(int32_t x, int32_t y) const;

    TPoint PenPos() const { return penPos_; }

    // How many rectangles TakeChangedRects gives at most.
    static constexpr int kMaxChangedRects = ChangedArea::kMaxRects;

    // Rectangles that together cover every pixel touched since the previous take, and a fresh
    // start for the next: none if nothing was touched, otherwise at most kMaxChangedRects,
    // disjoint and not even touching, each within the bitmap. Each drawing operation adds the
    // box of what it touched to the changed area (changedarea.h), so a square drawn here and
    // one erased far away give two small rectangles instead of one large one. A pixel counts
    // as touched even where an exclusive-or with colour 0 leaves it as it was.
    std::vector<TRect> TakeChangedRects();

    // The bounding rectangle of what TakeChangedRects would give (empty if nothing), with the
    // same fresh start.
    TRect TakeChangedRect();

private:
    friend class TBitmap;
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}

    void noteChanged(const TRect& rect);

    TBitmap& bitmap_;
    TPoint penPos_;
    ChangedArea changed_;
};

// Owns the pixels; its canvas draws on them. Neither copied nor moved, since the canvas refers
// to it: hand one over by its owning pointer.
class TBitmap {
public:
    // The largest width and height accepted: beyond any screen that shows the drawing area at
    // one pixel per pixel, and it bounds the pixels to 256 MiB.
    static constexpr int32_t kMaxSide = 8192;

    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // A new size starts with every pixel black. A width or height of 0 or less counts as 0 and
    // leaves the bitmap without pixels, but the other side is kept, so that SetWidth followed
    // by SetHeight gives both. A side above kMaxSide, or memory that cannot be had, raises
    // EOutOfResources and leaves the bitmap as it was.
    void SetSize(int32_t width, int32_t height);
    void SetWidth(int32_t width) { SetSize(width, height_); }
    void SetHeight(int32_t height) { SetSize(width_, height); }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }

    // Row y of the pixels, Width() of them; y must lie in 0 .. Height() - 1.
    TPixel* ScanLine(int32_t y) { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
    const TPixel* ScanLine(int32_t y) const {
        return pixels_.get() + static_cast<std::size_t>(y) * width_;
    }
    int32_t BytesPerLine() const { return width_ * static_cast<int32_t>(sizeof(TPixel)); }

    friend bool operator==(const TBitmap& a, const TBitmap& b);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<TPixel[]> pixels_;
    TCanvas canvas_;
};

}  // namespace platform
