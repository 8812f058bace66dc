// What each drawing button of the window draws, written out once for every test that builds
// the picture a press must leave: the places, sizes and colours of the figures, laid pixel by
// pixel with the slow reference (reference_raster.h), never with the canvas. Nothing of Qt or
// of the window class, so that the end-to-end pictures are made with it too.
#pragma once

#include "support/reference_raster.h"

#include <array>
#include <cstdint>

namespace drawings {

using platform::TBitmap;
using platform::TGraphicsColor;
using reference::Point;

// The configured colours, as a run without a settings file has them.
struct Colours {
    TGraphicsColor background = 0xFFFFFF;
    TGraphicsColor point0 = 0x0C49FF;
    TGraphicsColor point1 = 0x0076B2;
    TGraphicsColor point2 = 0x00B283;
    TGraphicsColor line0 = 0xFF0C34;
    TGraphicsColor line1 = 0xFF0CCE;
    TGraphicsColor line2 = 0xFF880C;  // the key "Line3"
};

// The drawing area of a run without a settings file.
inline constexpr int32_t kDefaultWidth = 300;
inline constexpr int32_t kDefaultHeight = 200;

inline constexpr TGraphicsColor kRed = 0x0000FF;
inline constexpr TGraphicsColor kHalfGreen = 0x008000;
inline constexpr TGraphicsColor kGreen = 0x00FF00;
inline constexpr TGraphicsColor kBlue = 0xFF0000;

struct Line {
    Point from;
    Point to;
};

// ---- The figures ----------------------------------------------------------------------------

// "Do Some Shapes": a diagonal row of eleven squares of size 4, in Point0 over the background.
inline constexpr int kSomeShapesCount = 11;
inline constexpr int64_t kSomeShapesSize = 4;
constexpr Point someShapesCentre(int k) { return {10 + 10 * int64_t{k}, 10 + 6 * int64_t{k}}; }

// Button1 and Button2 draw two lines each, blue and green over the background: the diagonal to
// the corner just outside the drawing area of width x height, which both share, and a line
// from the top edge of their own.
constexpr Line trialDiagonal(int64_t width, int64_t height) { return {{0, 0}, {width, height}}; }
constexpr Line secondTrialLine(int button, int64_t width, int64_t height) {
    return button == 1 ? Line{{36, 0}, {width, height - 32}} : Line{{18, 0}, {width, height - 16}};
}
constexpr TGraphicsColor trialColour(int button) { return button == 1 ? kBlue : kGreen; }

// Button3: six lines from the top-left corner, each in one configured colour as it is, not
// combined with the background.
inline constexpr std::array<Point, 6> kFanEnds = {
    {{200, 10}, {190, 30}, {180, 50}, {160, 70}, {140, 90}, {120, 110}}};
inline std::array<TGraphicsColor, 6> fanPens(const Colours& c) {
    return {c.point0, c.point1, c.point2, c.line0, c.line1, c.line2};
}

// Button4: four opaque bars, rows top to bottom - 1, across the whole width; a drawing area
// less than 250 high cuts the last one or more.
struct Bar {
    int64_t top;
    int64_t bottom;
    TGraphicsColor colour;
};
inline constexpr std::array<Bar, 4> kBars = {
    {{20, 50, kRed}, {70, 100, kHalfGreen}, {120, 150, kBlue}, {170, 250, kRed}}};

// ---- Drawn on a reference surface, whose top-left corner is the drawing area's ---------------

// The squares, every pixel of their outlines flipped by the pen.
inline void someShapes(TBitmap& surface, TGraphicsColor pen) {
    for (int k = 0; k < kSomeShapesCount; ++k) {
        const Point c = someShapesCentre(k);
        reference::xorSquare(surface, c.x, c.y, kSomeShapesSize, pen);
    }
}

inline void trialLines(TBitmap& surface, int button, int64_t width, int64_t height,
                       TGraphicsColor pen) {
    for (const Line& line : {trialDiagonal(width, height), secondTrialLine(button, width, height)})
        reference::xorLine(surface, line.from, line.to, pen);
}

inline void fan(TBitmap& surface, const std::array<TGraphicsColor, 6>& pens) {
    for (std::size_t i = 0; i < kFanEnds.size(); ++i)
        reference::xorLine(surface, {0, 0}, kFanEnds[i], pens[i]);
}

inline void bars(TBitmap& surface) {
    for (const Bar& bar : kBars) reference::paintRows(surface, bar.top, bar.bottom, bar.colour);
}

// ---- What a press leaves, with the configured colours --------------------------------------

enum class Press { SomeShapes, Button1, Button2, Button3, Button4, Clear };

// The exclusive-or figures show their colour where they cross the background. "Clear Drawing
// Area" paints the area white whatever the background colour is.
inline void press(TBitmap& surface, Press which, const Colours& c, int64_t width,
                  int64_t height) {
    switch (which) {
    case Press::SomeShapes: someShapes(surface, c.background ^ c.point0); break;
    case Press::Button1:
    case Press::Button2: {
        const int button = which == Press::Button1 ? 1 : 2;
        trialLines(surface, button, width, height, c.background ^ trialColour(button));
        break;
    }
    case Press::Button3: fan(surface, fanPens(c)); break;
    case Press::Button4: bars(surface); break;
    case Press::Clear: reference::paintRows(surface, 0, height, reference::kWhite); break;
    }
}

}  // namespace drawings
