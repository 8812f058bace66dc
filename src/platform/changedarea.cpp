#include "platform/changedarea.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// Every rectangle here lies on the bitmap, so its edges are small and its area fits 64 bits.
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

void ChangedArea::Add(const TRect& added) {
    for (int i = 0; i < count_; ++i)
        if (Contains(rects_[i], added)) return;  // the usual case once an area is marked
    // A merged box can reach boxes that the new one did not, so look again after each merge.
    TRect rect = added;
    for (int i = 0; i < count_;) {
        if (Touch(rects_[i], rect)) {
            rect = Union(rect, rects_[i]);
            remove(i);
            i = 0;
        } else {
            ++i;
        }
    }
    rects_[count_++] = rect;
    if (count_ > kMaxRects) mergeClosest();
}

std::vector<TRect> ChangedArea::Take() {
    std::vector<TRect> rects(rects_.begin(), rects_.begin() + count_);
    count_ = 0;
    return rects;
}

TRect ChangedArea::TakeBounds() {
    TRect bounds;
    for (int i = 0; i < count_; ++i) bounds = i == 0 ? rects_[i] : Union(bounds, rects_[i]);
    count_ = 0;
    return bounds;
}

// Merges the two rectangles whose bounding box adds the least area to what they cover.
void ChangedArea::mergeClosest() {
    int first = 0, second = 1;
    int64_t leastAdded = INT64_MAX;
    for (int i = 0; i < count_; ++i) {
        for (int j = i + 1; j < count_; ++j) {
            const int64_t added =
                Area(Union(rects_[i], rects_[j])) - Area(rects_[i]) - Area(rects_[j]);
            if (added < leastAdded) {
                leastAdded = added;
                first = i;
                second = j;
            }
        }
    }
    const TRect merged = Union(rects_[first], rects_[second]);
    remove(second);  // the later one first, so that the earlier index stays valid
    remove(first);
    Add(merged);
}

void ChangedArea::remove(int index) { rects_[index] = rects_[--count_]; }

}  // namespace platform
