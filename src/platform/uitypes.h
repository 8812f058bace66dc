// The small types that the window layer and the backends beneath it share: where a control or
// a window sits, and what the user answered in a modal box. Standard library only, so that the
// seam to a backend (backend.h) stands on the core alone.
#pragma once

#include <cstdint>

namespace platform {

// Where a control sits inside its window's client area, or a window on the screen, in pixels.
struct TBounds {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TBounds&) const = default;
};

// The answer of a modal box.
enum TModalResult { mrOk = 1, mrCancel = 2 };

}  // namespace platform
