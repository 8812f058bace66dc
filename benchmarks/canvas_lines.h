// The lines the canvas benchmarks draw, the same in every build (native, Windows, the browser),
// so that their times per pixel compare like for like.
#pragma once

#include "platform/graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace canvas_lines {

constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr int kLineCount = 200000;
constexpr platform::TGraphicsColor kPenColor = 0x5A3CC3;

struct Line {
    int x0, y0, x1, y1;
};

// Both ends anywhere on the surface. The generator's raw outputs are the same in every standard
// library; its distributions are not.
inline const std::vector<Line>& RandomLines() {
    static const std::vector<Line> lines = [] {
        std::mt19937 random(260);
        const auto x = [&] { return static_cast<int>(random() % kWidth); };
        const auto y = [&] { return static_cast<int>(random() % kHeight); };
        std::vector<Line> result(kLineCount);
        for (Line& l : result) {
            l.x0 = x();
            l.y0 = y();
            l.x1 = x();
            l.y1 = y();
        }
        return result;
    }();
    return lines;
}

// Every line lies on the surface and leaves out its end pixel: one pixel per major step.
inline int64_t PixelsOf(const std::vector<Line>& lines) {
    int64_t pixels = 0;
    for (const Line& l : lines) pixels += std::max(std::abs(l.x1 - l.x0), std::abs(l.y1 - l.y0));
    return pixels;
}

inline std::unique_ptr<platform::TBitmap> WhiteSurface(int width, int height) {
    auto bitmap = std::make_unique<platform::TBitmap>();
    bitmap->SetSize(width, height);
    bitmap->Canvas().Brush.Color = 0xFFFFFF;
    bitmap->Canvas().FillRect(platform::Rect(0, 0, width, height));
    bitmap->Canvas().TakeChangedRect();
    return bitmap;
}

}  // namespace canvas_lines
