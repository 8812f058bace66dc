// The DPI and the message font of a window's monitor, by the newest calls the system has: see
// win32_dpi.h.
#include "platform/win32/win32_dpi.h"

#include "platform/win32/win32_backend.h"

#include <cwchar>

namespace platform::win32 {
namespace {

// The calls of newer systems than the program's oldest, found at run time (null where missing).
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using SystemParametersInfoForDpiCall = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using SetDialogDpiChangeBehaviorCall = BOOL(WINAPI*)(HWND, int, int);

constexpr int kEffectiveDpi = 0;      // MDT_EFFECTIVE_DPI
constexpr int kDialogDisableAll = 1;  // DDC_DISABLE_ALL

template <typename Call>
Call FromUser32(const char* name) {
    return FunctionOf<Call>(GetModuleHandleW(L"user32.dll"), name);
}

// The DPI of the system, by which Windows before 10 1607 gives its metrics and which a screen
// device context reports.
UINT SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

UINT MonitorDpi(HWND hwnd) {
    static const GetDpiForMonitorCall getDpiForMonitor = [] {
        return FunctionOf<GetDpiForMonitorCall>(SystemLibrary(L"shcore.dll"), "GetDpiForMonitor");
    }();
    UINT x = 0;
    UINT y = 0;
    if (getDpiForMonitor != nullptr &&
        SUCCEEDED(getDpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), kEffectiveDpi,
                                   &x, &y)) &&
        x > 0)
        return x;
    return SystemDpi();
}

// The height of the font's em square in pixels: what a negative LOGFONT height gives, and what
// a positive one (a cell height) leaves once the internal leading is taken off.
int EmHeight(HFONT font) {
    LOGFONTW logical{};
    if (GetObjectW(font, sizeof(logical), &logical) == 0) return 0;
    if (logical.lfHeight < 0) return -logical.lfHeight;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return logical.lfHeight;
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    const int em = GetTextMetricsW(screen, &metrics) ? metrics.tmHeight - metrics.tmInternalLeading
                                                     : logical.lfHeight;
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return em;
}

}  // namespace

UINT DpiOfWindow(HWND hwnd) {
    static const auto getDpiForWindow = FromUser32<GetDpiForWindowCall>("GetDpiForWindow");
    if (getDpiForWindow != nullptr)
        if (const UINT dpi = getDpiForWindow(hwnd); dpi > 0) return dpi;
    return MonitorDpi(hwnd);
}

LOGFONTW MessageFontFor(UINT dpi) {
    static const auto forDpi =
        FromUser32<SystemParametersInfoForDpiCall>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi))
        return metrics.lfMessageFont;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        font = metrics.lfMessageFont;
        font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(SystemDpi()));
    } else {
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    }
    return font;
}

HFONT MakeMessageFont(UINT dpi) {
    const LOGFONTW logical = MessageFontFor(dpi);
    HFONT font = CreateFontIndirectW(&logical);
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfCharSet == b.lfCharSet && a.lfQuality == b.lfQuality &&
           std::wcscmp(a.lfFaceName, b.lfFaceName) == 0;
}

double TextScaleOf(HFONT font, UINT dpi) {
    constexpr int kDesignPoints = 9;
    const int design = MulDiv(kDesignPoints, static_cast<int>(dpi), 72);
    const int em = EmHeight(font);
    return em > 0 && design > 0 ? static_cast<double>(em) / design : 1.0;
}

int SystemMetricForDpi(int metric, UINT dpi) {
    static const auto forDpi = FromUser32<GetSystemMetricsForDpiCall>("GetSystemMetricsForDpi");
    if (forDpi != nullptr) return forDpi(metric, dpi);
    return MulDiv(GetSystemMetrics(metric), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

SIZE FrameOverheadForDpi(DWORD style, DWORD exStyle, UINT dpi) {
    static const auto forDpi = FromUser32<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, 0, 0};
    // Before Windows 10 1607 the frame is drawn at the system's DPI on every monitor.
    if (forDpi == nullptr || !forDpi(&frame, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void LeaveDpiChangesToDialog(HWND dialog) {
    static const auto setBehavior =
        FromUser32<SetDialogDpiChangeBehaviorCall>("SetDialogDpiChangeBehavior");
    if (setBehavior != nullptr) setBehavior(dialog, kDialogDisableAll, kDialogDisableAll);
}

}  // namespace platform::win32
