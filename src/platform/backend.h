// What a window system supplies to the shared window layer, and nothing more: an event loop,
// windows with buttons, an image control and a text box, modal boxes and the clipboard.
//
// Every rule that is the same on each window system (the handler guard, the deferred close,
// activation once, the tab order, which changes to repaint, the boxes' captions, the scale
// rule) lives in the shared window layer (forms, dialogs, clipbrd). A backend makes things
// appear and reports what the user did; it calls no handler of the program itself except
// through the callbacks it is given here, and Application.EndFromOutside (forms.h) when the
// world outside asks the program to end (a signal, the end of the session, the page going away).
//
// One backend is linked into a program: qt/ (Qt Widgets), win32/ (the Windows API) or web/ (a
// page in a browser). Each defines MakeToolkit(). A test may link a fake of its own instead.
#pragma once

#include "platform/graphics.h"
#include "platform/uitypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::backend {

// Any control: where it sits in its window's client area (in the window's units, see
// WindowPeer::ScreenScale), its place in the stacking order, and what assistive technology
// (a screen reader, say) announces it as.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void SetBounds(const TBounds& bounds) = 0;
    virtual TBounds Bounds() const = 0;
    // Puts the control above its siblings where they overlap.
    virtual void Raise() = 0;
    // The name and the description assistive technology gives the control; empty texts leave
    // the window system's own (a button's caption, say).
    virtual void SetAccessibleText(const std::string& name, const std::string& description) = 0;
};

// A push button. It reports a click (mouse, Space, Return or Enter while it has the focus)
// through the callback it was made with, and only while it is enabled.
class ButtonPeer : public ControlPeer {
public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Caption() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
};

// Shows a bitmap at its top-left corner at the window's screen scale (one bitmap pixel on one
// unit of the window, which is a whole square of device pixels at a whole scale, nearest
// neighbour at any other, never blurred), and the window's background where the bitmap does not
// reach. Never takes the keyboard focus. Assistive technology sees an image.
class ImagePeer : public ControlPeer {
public:
    // The bitmap to show, or none. The control reads its pixels whenever it paints; the caller
    // keeps it alive until it is replaced.
    virtual void SetPicture(const TBitmap* bitmap) = 0;
    // These rectangles of the bitmap (in its pixels) changed: repaint every device pixel they
    // touch when events are next processed. Rectangles may reach beyond the bitmap.
    virtual void Invalidate(const std::vector<TRect>& changed) = 0;
    // How many device pixels the control has repainted since it was made, for measuring.
    virtual uint64_t PaintedPixels() const = 0;
};

// A multi-line text box. Tab moves the focus on rather than typing a tab.
class MemoPeer : public ControlPeer {
public:
    virtual void SetLines(const std::vector<std::string>& lines) = 0;
    virtual std::vector<std::string> Lines() const = 0;
};

// The lines as one text, for a text box that holds them so, each after the first following the
// separator its window system ends a line with ("\r\n" on Windows, "\n" in a page); and back.
// A text without a separator is one line; one that ends in it ends in an empty line.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view separator);
std::vector<std::string> SplitLines(std::string_view text, std::string_view separator);

// What a window tells the shared layer.
class WindowEvents {
public:
    // The window became the active one (it may happen many times).
    virtual void Activated() = 0;
    // The close box or any other close request of the window system (not the end of the
    // user's session, which ends the program from outside). The window stays: the shared layer
    // decides what a close means.
    virtual void CloseRequested() = 0;
    // ScreenScale or TextScale changed (another monitor, another DPI, another font size); they
    // report the new values already, but the window still has the size it had at the old ones.
    // The shared layer lays the window out again from the design, keeps its client area's size
    // in design pixels and sets its smallest size anew. A backend told a place for the window
    // at the new scale (Windows' WM_DPICHANGED) moves it there and leaves the size to this.
    virtual void ScaleChanged() = 0;

protected:
    ~WindowEvents() = default;
};

// A top-level window and the maker of its controls.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;

    // The title bar's text, which is also the window's name for assistive technology.
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Caption() const = 0;

    // Left and Top place the window's frame on the screen, in the window system's own screen
    // coordinates; Width and Height are its client area's size in the window's units. A
    // minimized or maximized window reports its normal (restored) geometry.
    virtual TBounds Geometry() const = 0;
    virtual void Move(int32_t left, int32_t top) = 0;
    // Never below the size given to SetMinimumClientSize; a window system that keeps a larger
    // minimum may apply it.
    virtual void Resize(int32_t width, int32_t height) = 0;
    // The smallest client area the window system may give the window, in the window's units:
    // neither the user nor a window manager can make it smaller.
    virtual void SetMinimumClientSize(int32_t width, int32_t height) = 0;
    // False where the window system neither places windows nor tells where they are (Wayland);
    // Geometry's Left and Top then mean nothing.
    virtual bool KnowsPosition() const = 0;

    // How many of the window's units (those of Geometry, Move, Resize and every control's
    // bounds) make one design pixel on the screen the window is on now, at the default text
    // size: 1 where the window system scales windows itself (Qt, by the device pixel ratio),
    // the window's DPI over 96 on Windows.
    virtual double ScreenScale() const = 0;
    // The size of the text the controls show now over that of the design's font at the same
    // screen scale: 1 at the default size, above 1 where the user chose larger text, below 1
    // where smaller.
    virtual double TextScale() const = 0;

    // Shows the window and makes it the active one.
    virtual void Show() = 0;
    virtual bool Visible() const = 0;
    // Asks the window to close through the same path as its close box (CloseRequested).
    virtual void RequestClose() = 0;

    // Keyboard focus goes through these controls in this order (Tab; Shift+Tab backwards).
    virtual void SetTabOrder(const std::vector<ControlPeer*>& order) = 0;

    virtual std::unique_ptr<ButtonPeer> MakeButton(std::function<void()> clicked) = 0;
    virtual std::unique_ptr<ImagePeer> MakeImage() = 0;
    virtual std::unique_ptr<MemoPeer> MakeMemo() = 0;
};

enum class BoxKind {
    Message,  // no icon, one OK button
    Error,    // the error icon, OK and Cancel; OK is the default
};

// The application object of the window system.
class Toolkit {
public:
    virtual ~Toolkit() = default;

    virtual std::unique_ptr<WindowPeer> MakeWindow(WindowEvents& events) = 0;

    // Dispatches events until QuitEventLoop is called.
    virtual void RunEventLoop() = 0;
    // Ends the event loop that runs now, once it is back in control; does nothing when no
    // loop runs (no request may linger for a later one).
    virtual void QuitEventLoop() = 0;
    // Dispatches every pending event, paints included, and returns.
    virtual void ProcessPendingEvents() = 0;
    // Runs the task once, from the event loop, the next time it turns.
    virtual void Post(std::function<void()> task) = 0;

    // A modal box owned by the given window (or by none): every window of the program is
    // disabled until the user dismisses it. Escape and the box's close button answer mrOk.
    virtual TModalResult ShowBox(BoxKind kind, const std::string& caption,
                                 const std::string& text, WindowPeer* owner) = 0;

    // Empties the system clipboard and puts the text on it as Unicode text, in no other format.
    virtual void SetClipboardText(const std::string& text) = 0;
    // Gives up whatever the program itself has put on the clipboard.
    virtual void ClearClipboard() = 0;
    virtual std::string ClipboardText() = 0;
};

// Made by the linked backend, once, by Application.Initialize.
std::unique_ptr<Toolkit> MakeToolkit();

}  // namespace platform::backend
