// What the files of the web backend share: where page events go, the window and image peers'
// makers, and the toolkit's parts that live in files of their own (boxes, clipboard).
#pragma once

#include "platform/backend.h"
#include "platform/web/web_page.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace platform::web {

// Whatever an element's page events are for.
class EventSink {
public:
    virtual void Handle(const PageEvent& event) = 0;

protected:
    ~EventSink() = default;
};

// Page events for the element go to the sink until it is forgotten.
void Listen(int32_t element, EventSink& sink);
void Forget(int32_t element);
// Hands the event to its element's sink, if the element is still there.
void Dispatch(const PageEvent& event);

// The text of a string that the page copied into memory it took with malloc, which this frees;
// empty for none.
inline std::string TakePageString(char* text) {
    if (text == nullptr) return {};
    std::string result = text;
    std::free(text);
    return result;
}

// Every window and control of this backend is one element of the page (a control's made in its
// window's client area), removed with its peer.
class PageElement {
public:
    explicit PageElement(int32_t element) : element_(element) {}
    virtual ~PageElement() { qmw_element_destroy(element_); }
    PageElement(const PageElement&) = delete;
    PageElement& operator=(const PageElement&) = delete;

    int32_t Element() const { return element_; }

private:
    int32_t element_;
};

// The part that every control peer shares: its place and its stacking order.
template <typename Peer>
class ControlElement : public Peer, public PageElement {
public:
    ControlElement(int32_t window, ControlKind kind)
        : PageElement(qmw_control_make(window, kind)) {}

    void SetBounds(const TBounds& b) override {
        bounds_ = b;
        qmw_control_set_bounds(Element(), b.Left, b.Top, b.Width, b.Height);
    }
    TBounds Bounds() const override { return bounds_; }
    void Raise() override { qmw_control_raise(Element()); }
    void SetAccessibleText(const std::string& name, const std::string& description) override {
        qmw_control_set_accessible(Element(), name.c_str(), description.c_str());
    }

private:
    TBounds bounds_;
};

std::unique_ptr<backend::ImagePeer> MakeImagePeer(int32_t window);

std::unique_ptr<backend::WindowPeer> MakeWindowPeer(backend::WindowEvents& events);
// The page's element of a window made by MakeWindowPeer.
int32_t ElementOf(const backend::WindowPeer& window);

// Shows what was drawn since the last time, on every image control.
void PaintInvalidatedImages();

// A modal box: waits for its answer, letting the page go on meanwhile. pump runs the events
// that must still be handled while the box shows (the page going away ends the program).
TModalResult ShowPageBox(backend::BoxKind kind, const std::string& caption,
                         const std::string& text, backend::WindowPeer* owner,
                         const std::function<void()>& pump);

void WriteClipboardText(const std::string& text);
std::string ReadClipboardText();

}  // namespace platform::web
