// The form's place and size, in the measure the shared layer uses on every backend: Left and Top
// are the frame's position on the screen (GetWindowRect, the measure SetWindowPos takes), Width
// and Height the client area's size. Read and written alike, a window closed unchanged opens
// exactly where it was. A minimized or maximized form reports and takes its normal placement,
// never the far-off place Windows gives a minimized window.
#include "platform/win32/win32_form.h"

#include <algorithm>
#include <limits>

namespace platform::win32 {
namespace {

int32_t Clamped(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A frame side for a client side: never below what the system shows with a title bar (so the
// form can always be seen and closed), never beyond what it lets a window grow to.
int32_t FrameSide(int32_t clientSide, LONG overhead, int64_t smallest, int64_t largest) {
    const int64_t side = int64_t{std::max(clientSide, 0)} + overhead;
    return Clamped(std::clamp(side, smallest, std::max(largest, smallest)));
}

// The normal placement is kept in workspace coordinates, which begin at the work area (the
// screen less a task bar at its top or left) of the window's monitor.
POINT WorkspaceOrigin(HWND hwnd) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) return {};
    return POINT{monitor.rcWork.left - monitor.rcMonitor.left,
                 monitor.rcWork.top - monitor.rcMonitor.top};
}

bool InNormalState(HWND hwnd) { return !IsIconic(hwnd) && !IsZoomed(hwnd); }

}  // namespace

Form::Frame Form::normalFrame() const {
    RECT r{};
    if (InNormalState(hwnd_)) {
        GetWindowRect(hwnd_, &r);
    } else {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        GetWindowPlacement(hwnd_, &placement);
        r = placement.rcNormalPosition;
        const POINT origin = WorkspaceOrigin(hwnd_);
        OffsetRect(&r, origin.x, origin.y);
    }
    return Frame{r.left, r.top, Clamped(int64_t{r.right} - r.left), Clamped(int64_t{r.bottom} - r.top)};
}

void Form::placeFrame(const Frame& f) {
    if (InNormalState(hwnd_)) {
        SetWindowPos(hwnd_, nullptr, f.left, f.top, f.width, f.height, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(hwnd_, &placement);
    const POINT origin = WorkspaceOrigin(hwnd_);
    const int32_t left = Clamped(int64_t{f.left} - origin.x);
    const int32_t top = Clamped(int64_t{f.top} - origin.y);
    placement.rcNormalPosition = RECT{left, top, Clamped(int64_t{left} + f.width),
                                      Clamped(int64_t{top} + f.height)};
    SetWindowPlacement(hwnd_, &placement);
}

TBounds Form::Geometry() const {
    const Frame frame = normalFrame();
    if (!InNormalState(hwnd_))
        return TBounds{frame.left, frame.top, frame.width - frameOverhead_.cx,
                       frame.height - frameOverhead_.cy};
    RECT client{};
    GetClientRect(hwnd_, &client);
    return TBounds{frame.left, frame.top, client.right, client.bottom};
}

void Form::Move(int32_t left, int32_t top) {
    Frame frame = normalFrame();
    frame.left = left;
    frame.top = top;
    placeFrame(frame);
}

Form::Frame Form::frameFor(Frame frame, int32_t width, int32_t height) const {
    frame.width =
        FrameSide(std::max<int32_t>(width, smallestClient_.cx), frameOverhead_.cx,
                  SystemMetricForDpi(SM_CXMINTRACK, dpi_), GetSystemMetrics(SM_CXMAXTRACK));
    frame.height =
        FrameSide(std::max<int32_t>(height, smallestClient_.cy), frameOverhead_.cy,
                  SystemMetricForDpi(SM_CYMINTRACK, dpi_), GetSystemMetrics(SM_CYMAXTRACK));
    return frame;
}

void Form::Resize(int32_t width, int32_t height) {
    const SIZE overhead = frameOverhead_;
    const Frame frame = frameFor(normalFrame(), width, height);
    placeFrame(frame);
    // A frame drawn anew at another DPI may be thicker or thinner than the one measured before:
    // then once more with the frame as it is now, so that the client area gets the size asked.
    if (frameOverhead_.cx != overhead.cx || frameOverhead_.cy != overhead.cy)
        placeFrame(frameFor(frame, width, height));
}

void Form::SetMinimumClientSize(int32_t width, int32_t height) {
    smallestClient_ = SIZE{std::max(width, 0), std::max(height, 0)};
}

// The smallest size the user or a window manager may give the frame: the smallest client area
// in the frame it has now, never below the system's own smallest.
void Form::LimitTracking(MINMAXINFO& limits) const {
    limits.ptMinTrackSize.x = std::max<LONG>(
        limits.ptMinTrackSize.x, Clamped(int64_t{smallestClient_.cx} + frameOverhead_.cx));
    limits.ptMinTrackSize.y = std::max<LONG>(
        limits.ptMinTrackSize.y, Clamped(int64_t{smallestClient_.cy} + frameOverhead_.cy));
}

void Form::FrameChanged() {
    if (!InNormalState(hwnd_)) return;
    RECT frame{};
    RECT client{};
    GetWindowRect(hwnd_, &frame);
    GetClientRect(hwnd_, &client);
    frameOverhead_ = SIZE{(frame.right - frame.left) - client.right,
                          (frame.bottom - frame.top) - client.bottom};
}

}  // namespace platform::win32
