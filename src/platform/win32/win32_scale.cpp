// The form's scale: the DPI of its monitor and the message font made for it. The shared layer
// lays the window out from these (ScreenScale, TextScale) and again whenever either changes:
// the window was moved to a monitor of another scale, the user set another scale, or the user
// made text bigger (which enlarges the message font, as dialog units grow with it).
#include "platform/win32/win32_form.h"

namespace platform::win32 {
namespace {

BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

}  // namespace

void Form::takeMessageFont(const LOGFONTW& facts) {
    HFONT font = CreateFontIndirectW(&facts);
    if (font == nullptr) return;  // the controls keep the font they have
    EnumChildWindows(hwnd_, SetFontOfChild, reinterpret_cast<LPARAM>(font));
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;
    fontFacts_ = facts;
    textScale_ = TextScaleOf(font_, dpi_);
}

// Windows suggests a frame for the new DPI, of the size it would scale the old one to; the
// shared layer gives the size (the design's at the new scale) and the suggestion the place.
void Form::DpiChanged(UINT dpi, const RECT& suggested) {
    if (dpi == 0 || dpi == dpi_) return;
    dpi_ = dpi;
    takeMessageFont(MessageFontFor(dpi_));
    if (!IsIconic(hwnd_) && !IsZoomed(hwnd_))
        SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    scaleChanged();
}

// Any change of the system's settings may be a new message font (SPI_SETNONCLIENTMETRICS, but
// not every system says so): it is looked at each time.
void Form::SettingChanged() {
    const LOGFONTW facts = MessageFontFor(dpi_);
    if (SameFont(facts, fontFacts_)) return;
    takeMessageFont(facts);
    scaleChanged();
}

void Form::scaleChanged() {
    events_.ScaleChanged();
    // Every control shows at the new scale, the picture too, which keeps its size where the
    // text alone changed.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace platform::win32
