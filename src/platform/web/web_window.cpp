// The window in the page: a frame with a title bar and a close box on the desktop element,
// moved by its title bar and resized by its edges, and its buttons and text box, which are the
// page's own <button> and <textarea> elements.
#include "platform/web/web_backend.h"

#include <algorithm>
#include <memory>

namespace platform::web {

namespace {

// The page element belongs to the PageElement base, so it exists before the constructor body
// registers it and is destroyed only after the destructor has unregistered it.
class Button final : public ControlElement<backend::ButtonPeer>, EventSink {
public:
    Button(int32_t window, std::function<void()> clicked)
        : ControlElement(window, kButton), clicked_(std::move(clicked)) {
        Listen(Element(), *this);
    }
    // The sink table holds a bare pointer to this button. A click still queued when the button
    // goes finds no sink and is dropped by Dispatch.
    ~Button() override { Forget(Element()); }

    void SetCaption(const std::string& caption) override {
        caption_ = caption;
        qmw_button_set_caption(Element(), caption.c_str());
    }
    std::string Caption() const override { return caption_; }
    void SetEnabled(bool enabled) override {
        // The flag is kept here as well as on the page, because Handle checks it when a queued
        // click is finally taken.
        enabled_ = enabled;
        qmw_button_set_enabled(Element(), enabled ? 1 : 0);
    }
    bool Enabled() const override { return enabled_; }
    void SetFocus() override { qmw_focus(Element()); }
    bool Focused() const override { return qmw_has_focus(Element()) != 0; }

    // A click queued while the button was enabled is ignored if it has been disabled since.
    void Handle(const PageEvent& event) override {
        if (event.kind == kClick && enabled_) clicked_();
    }

private:
    std::function<void()> clicked_;
    std::string caption_;
    bool enabled_ = true;
};

class Memo final : public ControlElement<backend::MemoPeer> {
public:
    explicit Memo(int32_t window) : ControlElement(window, kMemo) {}

    void SetLines(const std::vector<std::string>& lines) override {
        qmw_memo_set_text(Element(), backend::JoinLines(lines, "\n").c_str());
    }

    std::vector<std::string> Lines() const override {
        return backend::SplitLines(TakePageString(qmw_memo_text(Element())), "\n");
    }
};

// geometry_ is the window's place as the program knows it: calls and the user's drags both change
// it through Move and Resize, and Geometry answers from it without asking the page.
class Window final : public backend::WindowPeer, public PageElement, EventSink {
public:
    explicit Window(backend::WindowEvents& events)
        : PageElement(qmw_window_make()), events_(events) {
        Listen(Element(), *this);
    }
    ~Window() override { Forget(Element()); }

    void SetCaption(const std::string& caption) override {
        caption_ = caption;
        qmw_window_set_caption(Element(), caption.c_str());
    }
    std::string Caption() const override { return caption_; }

    TBounds Geometry() const override { return geometry_; }
    void Move(int32_t left, int32_t top) override {
        geometry_.Left = left;
        geometry_.Top = top;
        place();
    }
    // Negative sizes become 0. The minimum client size is not applied here, so the program may set
    // a smaller size than the user can drag to.
    void Resize(int32_t width, int32_t height) override {
        geometry_.Width = std::max(width, 0);
        geometry_.Height = std::max(height, 0);
        place();
    }
    // Only stored: a window already smaller keeps its size until the next drag of an edge.
    void SetMinimumClientSize(int32_t width, int32_t height) override {
        minimumWidth_ = width;
        minimumHeight_ = height;
    }
    bool KnowsPosition() const override { return true; }

    // The window's units are CSS pixels, which the browser scales to the screen itself (the
    // drawing area's canvas follows the device pixel ratio on its own).
    double ScreenScale() const override { return 1; }
    double TextScale() const override { return qmw_text_scale(); }

    // The page queues kActivate for this, so Activated is called when events are next processed,
    // not from within Show.
    void Show() override {
        visible_ = true;
        qmw_window_show(Element());
    }
    bool Visible() const override { return visible_; }
    // Calls the handler directly, without passing through the page's queue.
    void RequestClose() override { events_.CloseRequested(); }

    void SetTabOrder(const std::vector<backend::ControlPeer*>& order) override {
        std::vector<int32_t> elements;
        // ControlPeer and PageElement are separate bases of a control, so this casts across from
        // one to the other; a peer that is no PageElement raises std::bad_cast.
        for (backend::ControlPeer* peer : order)
            elements.push_back(dynamic_cast<PageElement&>(*peer).Element());
        qmw_window_set_tab_order(Element(), elements.data(), static_cast<int32_t>(elements.size()));
    }

    std::unique_ptr<backend::ButtonPeer> MakeButton(std::function<void()> clicked) override {
        return std::make_unique<Button>(Element(), std::move(clicked));
    }
    std::unique_ptr<backend::ImagePeer> MakeImage() override { return MakeImagePeer(Element()); }
    std::unique_ptr<backend::MemoPeer> MakeMemo() override {
        return std::make_unique<Memo>(Element());
    }

    void Handle(const PageEvent& event) override {
        switch (event.kind) {
        case kActivate:
            events_.Activated();
            break;
        case kCloseBox:
            events_.CloseRequested();
            break;
        case kMove:
            Move(event.x, event.y);
            break;
        case kResize:
            // Each side is held to its minimum separately: with a minimum of 200 by 100, a drag to
            // 150 by 300 gives 200 by 300.
            Resize(std::max(event.x, minimumWidth_), std::max(event.y, minimumHeight_));
            break;
        case kScaleChanged:
            events_.ScaleChanged();
            break;
        default:
            break;
        }
    }

private:
    void place() {
        qmw_window_place(Element(), geometry_.Left, geometry_.Top, geometry_.Width,
                         geometry_.Height);
    }

    // Held by reference, so the receiver must outlive the window.
    backend::WindowEvents& events_;
    std::string caption_;
    TBounds geometry_;
    int32_t minimumWidth_ = 0;
    int32_t minimumHeight_ = 0;
    bool visible_ = false;
};

}  // namespace

std::unique_ptr<backend::WindowPeer> MakeWindowPeer(backend::WindowEvents& events) {
    return std::make_unique<Window>(events);
}

int32_t ElementOf(const backend::WindowPeer& window) {
    // The cast is unchecked, so the argument must be a window that MakeWindowPeer made.
    return static_cast<const Window&>(window).Element();
}

}  // namespace platform::web
