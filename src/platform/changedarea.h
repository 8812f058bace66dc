// The changed area of a bitmap, as the canvas keeps it for the window: a few rectangles that
// cover every pixel drawn on since the area was last taken, so that the window repaints what
// changed and not the whole picture between two far-apart changes.
//
// Standard library only: this file is part of the core that builds and is tested without Qt.
#pragma once

#include "platform/graphtypes.h"

#include <array>
#include <vector>

namespace platform {

class ChangedArea {
public:
    // How many rectangles the area holds at most.
    static constexpr int kMaxRects = 8;

    bool IsEmpty() const { return count_ == 0; }

    // Adds a rectangle, which must be non-empty and lie on the bitmap (so that its area fits 64
    // bits). Rectangles that overlap or touch are merged into their bounding box, and beyond the
    // limit the two whose merging adds the least area are merged: the rectangles held stay
    // disjoint and do not even touch.
    void Add(const TRect& rect);

    // The rectangles, and a fresh start: none if nothing was added.
    std::vector<TRect> Take();

    // Their bounding rectangle (empty if none), and a fresh start.
    TRect TakeBounds();

private:
    void mergeClosest();
    void remove(int index);

    // One more than the limit, for the moment before a merge brings the count back.
    std::array<TRect, kMaxRects + 1> rects_{};
    int count_ = 0;
};

}  // namespace platform
