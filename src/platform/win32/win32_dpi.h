// The scale of a window's monitor and the message font made for it (win32_dpi.cpp).
//
// The program declares awareness of each monitor's scale, so Windows stretches nothing: every
// window lays itself out for its monitor's dots per inch, 96 at 100 %. The calls that tell a
// window's own DPI came with Windows 10 1607 (GetDpiForWindow, SystemParametersInfoForDpi,
// AdjustWindowRectExForDpi, GetSystemMetricsForDpi; Wine 8 has them all): where they are
// missing, the monitor's DPI comes from shcore (Windows 8.1) or the system's DPI from the
// screen (Windows 7), and the system's metrics are scaled from that DPI.
#pragma once

#include <windows.h>

namespace platform::win32 {

// The DPI at 100 %: one design pixel on one device pixel.
inline constexpr UINT kDesignDpi = USER_DEFAULT_SCREEN_DPI;

// The DPI of the monitor the window is on now.
UINT DpiOfWindow(HWND hwnd);

// The user's message font (the one message boxes show) at its size for the DPI; the stock GUI
// font where the system tells none.
LOGFONTW MessageFontFor(UINT dpi);
HFONT MakeMessageFont(UINT dpi);
// Whether two fonts would show text alike.
bool SameFont(const LOGFONTW& a, const LOGFONTW& b);

// The size of the font's text over that of the design's font at the same DPI: the message font
// of Windows Vista and later at its default size, Segoe UI of 9 points (12 pixels at 96 DPI).
// 1 at the default text size, above 1 where the user made text bigger.
double TextScaleOf(HFONT font, UINT dpi);

// The system metric (GetSystemMetrics) as the system gives it at the DPI.
int SystemMetricForDpi(int metric, UINT dpi);

// The frame size around a client area of a window of these styles at the DPI: how much wider
// (cx) and higher (cy) the window is than its client area.
SIZE FrameOverheadForDpi(DWORD style, DWORD exStyle, UINT dpi);

// Turns off the dialog manager's own rescaling of a dialog whose layout follows the DPI by
// code of its own (Windows 10 1703 and later rescale dialogs; earlier systems do not).
void LeaveDpiChangesToDialog(HWND dialog);

}  // namespace platform::win32
