// The controls of a form, each one child window: push buttons and the text box
// (win32_controls.cpp) and the image control (win32_image.cpp).
#pragma once

#include "platform/win32/win32_backend.h"

#include <algorithm>
#include <memory>
#include <string>

namespace platform::win32 {

class Form;

// What assistive technology reads of a control (win32_accessible.cpp): empty texts and role 0
// leave the system's own.
struct AccessibleFacts {
    std::wstring name;
    std::wstring description;
    LONG role = 0;
};
// The control answers with the facts from now on: they are read where they are, so they must
// last as long as the control's window.
void SetAccessibleFacts(HWND control, const AccessibleFacts& facts);

// The part every control shares: one child window, owned by the peer, in its form's client area.
template <typename Peer>
class ChildPeer : public Peer, public HasHandle {
public:
    explicit ChildPeer(HWND hwnd) : hwnd_(hwnd) {}
    ~ChildPeer() override { DestroyWindow(hwnd_); }
    ChildPeer(const ChildPeer&) = delete;
    ChildPeer& operator=(const ChildPeer&) = delete;

    HWND Handle() const override { return hwnd_; }

    void SetBounds(const TBounds& b) override {
        SetWindowPos(hwnd_, nullptr, b.Left, b.Top, std::max(b.Width, 0), std::max(b.Height, 0),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    TBounds Bounds() const override {
        RECT r{};
        GetWindowRect(hwnd_, &r);
        MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
        return TBounds{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    // The top of the z-order is the top of the stack where children overlap (they clip each
    // other, WS_CLIPSIBLINGS); the keyboard order is kept apart from it, see win32_keys.cpp.
    void Raise() override {
        SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    void SetAccessibleText(const std::string& name, const std::string& description) override {
        accessibleFacts_ = AccessibleFacts{Widen(name), Widen(description), accessibleRole()};
        SetAccessibleFacts(hwnd_, accessibleFacts_);
    }

protected:
    // The role assistive technology announces, where it is not the system's for the class
    // (an MSAA role, ROLE_SYSTEM_...); 0 for the system's.
    virtual LONG accessibleRole() const { return 0; }

    HWND hwnd_;

private:
    // Read by the window's accessibility subclass; kept past the window, which the destructor
    // destroys before the members go.
    AccessibleFacts accessibleFacts_;
};

// Makes a child window of a control class, in the message font, hidden by nothing.
HWND MakeChild(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND parent, void* peer);

std::unique_ptr<backend::ButtonPeer> MakeButton(HWND form, std::function<void()> clicked);
std::unique_ptr<backend::MemoPeer> MakeMemo(HWND form);
std::unique_ptr<backend::ImagePeer> MakeImage(const Form& form);

// A button of this backend was clicked (its BN_CLICKED came to the form): its handler runs from
// the event loop once the button has finished with the mouse.
void ButtonClicked(HWND button);
// Whether the window is a button of this backend.
bool IsOurButton(HWND hwnd);

// Moves the focus from the control to the next one in its form's keyboard order.
void MoveFocusOn(HWND control);

// Gives the control the focus now if its form is the active window, else when it next becomes
// active, so that no call activates a window behind the user's back.
void FocusControl(HWND control);

}  // namespace platform::win32
