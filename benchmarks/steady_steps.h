// Steady steps of the animation as it makes them, for the repaint figures of every backend:
// sixteen squares show; each step draws one new square at a random place and erases the
// oldest. What a step repaints is measured against the area of the two squares' own 9 x 9
// boxes, clipped to the surface, in bitmap pixels (times the screen's scale squared in device
// pixels).
#pragma once

#include "qmw260u1.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace steady_steps {

// A square's 9 x 9 box, clipped to the surface.
struct Box {
    int left, top, right, bottom;
    int64_t Area() const {
        return right > left && bottom > top ? int64_t{right - left} * (bottom - top) : 0;
    }
};

inline Box SquareBox(int x, int y, int width, int height) {
    return {std::max(x - 4, 0), std::max(y - 4, 0), std::min(x + 5, width),
            std::min(y + 5, height)};
}

inline int64_t UnionArea(const Box& a, const Box& b) {
    const Box both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
    return a.Area() + b.Area() - both.Area();
}

// Draws the sixteen squares on the window's drawing area at once; each Step then draws one and
// erases the oldest, and counts itself and the two squares' boxes.
class Stepper {
public:
    explicit Stepper(TQMW260f1& form)
        : form_(form),
          width_(form.iImageWidth),
          height_(form.iImageHeight),
          x_(0, width_ - 1),
          y_(0, height_ - 1) {
        for (int i = 0; i < kShowing; ++i) drawNew();
    }

    void Step() {
        drawNew();
        const Square oldest = ring_.front();
        ring_.erase(ring_.begin());
        form_.ShapeDrawErase(0, 4, oldest.x, oldest.y, oldest.color);
        boxArea_ += UnionArea(SquareBox(ring_.back().x, ring_.back().y, width_, height_),
                              SquareBox(oldest.x, oldest.y, width_, height_));
        ++steps_;
    }

    // A count over the steps so far, per step.
    double PerStep(double count) const { return count / static_cast<double>(steps_); }

    // The device pixels of the two squares' boxes per step so far, at the screen's scale.
    double SquaresPerStep(double scale) const {
        return PerStep(static_cast<double>(boxArea_) * scale * scale);
    }

private:
    static constexpr int kShowing = 16;
    struct Square {
        int x, y;
        platform::TGraphicsColor color;
    };

    void drawNew() {
        const auto color = static_cast<platform::TGraphicsColor>(random_() & 0xFFFFFF);
        ring_.push_back({x_(random_), y_(random_), color});
        form_.ShapeDrawErase(0, 4, ring_.back().x, ring_.back().y, ring_.back().color);
    }

    TQMW260f1& form_;
    int width_;
    int height_;
    std::mt19937 random_{260};
    std::uniform_int_distribution<int> x_;
    std::uniform_int_distribution<int> y_;
    std::vector<Square> ring_;
    int64_t boxArea_ = 0;
    int64_t steps_ = 0;
};

}  // namespace steady_steps
