// The value types that drawing is made of: colours and the pixels that store them, the pen's
// modes, points and rectangles. The line walker (lines.h) and the canvas (graphics.h) stand on
// them; they stand on nothing.
//
// Standard library only: this file is part of the core that builds and is tested without Qt.
#pragma once

#include <cstdint>

namespace platform {

// A colour as $00BBGGRR: bits 0-7 red, 8-15 green, 16-23 blue. Only the low 24 bits are drawn;
// a value with higher bits set (a negative number from a hand-edited file) draws as its low 24.
using TGraphicsColor = int32_t;

// A pixel as the bitmap stores it: 0xFFRRGGBB, the layout a screen image uses, so the window
// can show the bitmap without converting it.
using TPixel = uint32_t;

enum TPenMode { pmCopy, pmXor };

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Columns Left to Right - 1 of rows Top to Bottom - 1.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return TRect{left, top, right, bottom};
}

constexpr TGraphicsColor RGBToColor(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<TGraphicsColor>(red | (green << 8) | (blue << 16));
}

constexpr TPixel PixelFromColor(TGraphicsColor color) {
    const auto c = static_cast<uint32_t>(color);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

constexpr TGraphicsColor ColorFromPixel(TPixel pixel) {
    return static_cast<TGraphicsColor>(((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) |
                                       ((pixel >> 16) & 0xFFu));
}

}  // namespace platform
