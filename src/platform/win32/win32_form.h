// A form: an overlapped, resizable top-level window that makes its controls. The window
// procedure (win32_form.cpp) routes each message to one small method; the geometry
// (win32_geometry.cpp), the scale (win32_scale.cpp) and the keyboard (win32_keys.cpp) have
// files of their own.
#pragma once

#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_dpi.h"

#include <vector>

namespace platform::win32 {

class Form final : public backend::WindowPeer, public HasHandle {
public:
    explicit Form(backend::WindowEvents& events);
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND Handle() const override { return hwnd_; }

    void SetCaption(const std::string& caption) override { SetTextOf(hwnd_, caption); }
    std::string Caption() const override { return TextOf(hwnd_); }

    TBounds Geometry() const override;
    void Move(int32_t left, int32_t top) override;
    void Resize(int32_t width, int32_t height) override;
    bool KnowsPosition() const override { return true; }
    void SetMinimumClientSize(int32_t width, int32_t height) override;
    // The window's units are device pixels: the scale is the DPI of the window's monitor over
    // 96, and the text's the message font's at that DPI over the design's (win32_scale.cpp).
    double ScreenScale() const override { return static_cast<double>(dpi_) / kDesignDpi; }
    double TextScale() const override { return textScale_; }

    void Show() override;
    bool Visible() const override { return IsWindowVisible(hwnd_) != FALSE; }
    void RequestClose() override { SendMessageW(hwnd_, WM_CLOSE, 0, 0); }

    void SetTabOrder(const std::vector<backend::ControlPeer*>& order) override;

    std::unique_ptr<backend::ButtonPeer> MakeButton(std::function<void()> clicked) override;
    std::unique_ptr<backend::ImagePeer> MakeImage() override;
    std::unique_ptr<backend::MemoPeer> MakeMemo() override;

    // The window procedure's handlers.
    void Activate(WPARAM state);
    void ActivationSettled() { events_.Activated(); }
    void CloseRequested() { events_.CloseRequested(); }
    void Command(WPARAM wParam, LPARAM lParam);
    LRESULT DefaultButtonId() const;
    void FrameChanged();
    void LimitTracking(MINMAXINFO& limits) const;
    void DpiChanged(UINT dpi, const RECT& suggested);
    void SettingChanged();

    // The DPI the window is laid out for, and the font of its controls, made for that DPI.
    UINT Dpi() const { return dpi_; }
    HFONT Font() const { return font_; }

    // The keyboard (win32_keys.cpp).
    bool MoveFocusByKey(const MSG& msg);
    void FocusNeighbour(HWND from, bool forward);
    // The control to get the focus when the form is next activated.
    void SetFocusOnActivation(HWND control) { focusOnActivation_ = control; }

private:
    struct Frame {
        int32_t left, top, width, height;
    };
    Frame normalFrame() const;
    void placeFrame(const Frame& frame);
    Frame frameFor(Frame frame, int32_t width, int32_t height) const;
    void takeMessageFont(const LOGFONTW& font);
    void scaleChanged();
    std::vector<HWND> keyboardOrder() const;
    bool canTakeFocus(HWND control) const;
    void restoreFocus();

    backend::WindowEvents& events_;
    HWND hwnd_ = nullptr;
    std::vector<HWND> tabOrder_;
    HWND focusOnActivation_ = nullptr;
    // The frame's size minus the client area's, as last seen in the normal state: the client
    // size of a minimized or maximized window's normal placement follows from it.
    SIZE frameOverhead_{};
    SIZE smallestClient_{};
    UINT dpi_ = kDesignDpi;
    LOGFONTW fontFacts_{};
    HFONT font_ = nullptr;
    double textScale_ = 1;
};

// The form of a window, or null for any window that is not one of ours.
Form* FormOf(HWND hwnd);

}  // namespace platform::win32
