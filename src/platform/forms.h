// The application object, the window and its controls, and the modal boxes, on whichever
// window system the program is linked with (backend.h says what a backend supplies).
//
// Every event handler — clicks, and the window's creation, activation and closing handlers,
// including those that run inside the event pump — enters through TApplication::RunHandler,
// the one place that turns an escaping error into the error box. The boxes are here, beneath
// dialogs.h, since the error rule needs them.
#pragma once

#include "platform/graphics.h"
#include "platform/uitypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace backend {
class ButtonPeer;
class ControlPeer;
class ImagePeer;
class MemoPeer;
class Toolkit;
class WindowPeer;
}  // namespace backend

class TForm;
class TImage;

// Set before the first CreateForm: every window must then come with a design of its own.
extern bool RequireDerivedFormResource;

class TApplication {
public:
    TApplication();
    ~TApplication();

    // The caption of the program's message and error boxes.
    std::string Title;

    // Makes the window system's application object, once.
    void Initialize();

    // Makes a window of class F, sets form to it before its creation handler runs, and runs
    // that handler. The first window made becomes the main window.
    template <typename F>
    void CreateForm(F*& form) {
        auto created = std::make_unique<F>();
        form = created.get();
        adoptForm(std::move(created));
    }

    // Shows the main window and dispatches events until the application ends; the windows are
    // destroyed on the way out.
    void Run();

    // Dispatches every pending event, running the handlers of any clicks among them to
    // completion, and returns.
    void ProcessMessages();

    // Marks the application to end. The event loop stops once no handler is running any more.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // How many handlers are running now, nested ones included.
    int HandlerDepth() const { return handlerDepth_; }

    // Runs one event handler under the error rule: an error that escapes it abandons the rest
    // of the handler and shows the error box; OK carries on, Cancel ends the program at once.
    // While the program ends from outside (EndFromOutside), the error is told on standard error
    // instead, with the system's reason where there is one, and no box is shown.
    // Returns whether the handler ran to its end.
    bool RunHandler(const std::function<void()>& handler);

    // The world outside asks the program to end: a termination signal, the end of the user's
    // session, the page going away. The main window's closing handler runs at once, as for a
    // close, and then the program ends at once, as Cancel in the error box ends it, whatever
    // handlers, pumps or boxes are running or waiting: with status 0, or 1 when the closing
    // handler failed. A second request that comes while the first is being handled ends the
    // program at once (EndAgain).
    [[noreturn]] void EndFromOutside();

    // Whether EndFromOutside is under way. Safe to ask from a signal handler.
    static bool EndingFromOutside() noexcept;

    // Ends the program at once with status 1, for a request to end that comes while one is
    // being handled, whose writes may not have been done. Safe to call from a signal handler.
    [[noreturn]] static void EndAgain() noexcept;

    // Destroys every window made by CreateForm and forgets that the application was marked to
    // end, so that a test can start afresh.
    void ReleaseForms();

    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // The window system's application object; made by Initialize, or here on first use.
    backend::Toolkit& Toolkit();

private:
    friend class TImage;
    void adoptForm(std::unique_ptr<TForm> form);
    void endLoopIfDone();
    void scheduleRepaint(TImage& image);
    void forgetRepaint(TImage& image);
    void flushRepaints();

    std::unique_ptr<backend::Toolkit> toolkit_;
    std::vector<std::unique_ptr<TForm>> forms_;
    // Images drawn on since the last pump; their changes are handed to the window system
    // before it next processes events, so a step of a running animation shows at the pump
    // that follows it.
    std::vector<TImage*> imagesToRepaint_;
    bool terminated_ = false;
    int handlerDepth_ = 0;
};

extern TApplication Application;

// Ends the program at once with the given exit status, running no handler.
[[noreturn]] void Halt(int exitCode);

// ---- Modal boxes ------------------------------------------------------------------------------

struct TDialogRecord {
    enum Kind { Message, Error };
    Kind kind = Message;
    std::string caption;
    std::string text;
};

// While set, boxes are not shown: the hook gets what would be shown and gives the answer.
using TDialogHook = std::function<TModalResult(const TDialogRecord&)>;
void SetDialogHook(TDialogHook hook);

// A modal box of the given kind, captioned with the application title and owned by the main
// window: every window of the program is disabled while it shows; it returns the user's answer
// once the box is dismissed. A message box has no icon and one OK button (Escape and the close
// button dismiss it too).
TModalResult ShowBox(TDialogRecord::Kind kind, const std::string& text);

// The error box of the error rule: an error icon, ErrorBoxText(message), OK and Cancel. OK is
// also what Escape and the close button answer, so that no stray key ends the program.
TModalResult ShowErrorBox(const std::string& message);

// The message, with a full stop unless it ends in one, a blank line and the two choices.
std::string ErrorBoxText(const std::string& message);

// How a window shows the design's pixels: places and sizes at Layout window units per design
// pixel (the screen's scale, grown with larger text), pictures at Screen units per bitmap pixel
// (the screen's scale alone, so that larger text grows the layout, not the picture).
struct TScale {
    double Layout = 1;
    double Screen = 1;
    bool operator==(const TScale&) const = default;
};

class TControl {
public:
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // Where the control sits in its window's client area, in design pixels. The window shows
    // it at its scale and lays it out again from these whenever the scale changes.
    void SetBounds(const TBounds& bounds);
    TBounds Bounds() const { return design_; }
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);

    // Puts the control above its siblings where they overlap.
    void Raise();

    // What assistive technology announces the control as; empty leaves the window system's
    // own (a button's caption).
    void SetAccessibleName(const std::string& name);
    void SetAccessibleDescription(const std::string& description);

    // The position in the window's keyboard focus order; lower comes first, none by default.
    void SetTabOrder(int order) { tabOrder_ = order; }
    int TabOrder() const { return tabOrder_; }

    // The window system's side of the control.
    backend::ControlPeer& Peer() const { return *peer_; }

protected:
    TControl(TForm& owner, std::unique_ptr<backend::ControlPeer> peer);

    // The control's place and size in the window's units: every edge of the design at the
    // layout scale, rounded, so that neighbours keep their gaps and never overlap.
    virtual TBounds shownBounds(const TBounds& design, const TScale& scale) const;

private:
    friend class TForm;
    void place();
    void announce();

    TForm& owner_;
    std::unique_ptr<backend::ControlPeer> peer_;
    TBounds design_;
    int tabOrder_ = -1;
    std::string accessibleName_;
    std::string accessibleDescription_;
};

class TButton : public TControl {
public:
    explicit TButton(TForm& owner);

    void SetCaption(const std::string& caption);
    std::string Caption() const;

    // A disabled button is greyed and ignores clicks.
    void SetEnabled(bool enabled);
    bool Enabled() const;

    void SetFocus();
    bool Focused() const;

    std::function<void()> OnClick;

private:
    backend::ButtonPeer& button() const;
};

// Shows a bitmap, its picture, at its top-left corner, one bitmap pixel on one design pixel of
// the screen: its place follows the layout, its size the screen's scale alone, since the
// picture's pixels are the drawing's own. Drawing on the picture's canvas marks only the
// changed rectangles for repainting, which happens when events are next processed.
// Assistive technology hears the picture's size as the control's description.
class TImage : public TControl {
public:
    explicit TImage(TForm& owner);
    ~TImage() override;

    // Takes over the bitmap as the picture; the control keeps its size.
    void SetPicture(std::unique_ptr<TBitmap> bitmap);
    TBitmap* Picture() const { return picture_.get(); }

    // The picture's canvas; raises ENilReference where there is no picture.
    TCanvas& Canvas();

    // How many pixels the control has repainted since it was made, for measuring.
    uint64_t PaintedPixels() const;

protected:
    TBounds shownBounds(const TBounds& design, const TScale& scale) const override;

private:
    friend class TApplication;
    backend::ImagePeer& image() const;
    void repaintChanged();

    std::unique_ptr<TBitmap> picture_;
};

// A multi-line text box.
class TMemo : public TControl {
public:
    explicit TMemo(TForm& owner);

    void SetLines(const std::vector<std::string>& lines);
    std::vector<std::string> Lines() const;

private:
    backend::MemoPeer& memo() const;
};

// A window with its creation, activation and closing handlers. The controls it owns are
// members of the derived class, made with the window as their owner.
class TForm {
public:
    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    void SetCaption(const std::string& caption);
    std::string Caption() const;

    // The position of the window's frame on the screen and the size of its client area, read
    // and written in the same measure so that a window closed unchanged opens the same again.
    // Left and Top are the window system's own screen coordinates, unscaled; where it cannot
    // tell where the window is, they are the last position given, never one made up. Width and
    // Height are design pixels: the client area in the window's units over the layout scale,
    // rounded, so that a window of the design's size reads as that at every scale.
    int32_t Left() const;
    int32_t Top() const;
    int32_t Width() const;
    int32_t Height() const;
    void SetLeft(int32_t left);
    void SetTop(int32_t top);
    // A size below the smallest client area becomes that size, so that the window is always
    // shown, with its title bar, and can be closed.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);

    // The smallest client area: as wide as that of the narrowest window with a title bar on
    // Windows at 96 dpi (136 pixels less the frame), which leaves room for a title bar's
    // buttons, and one row high, since X cannot show a window with no area at all.
    // In design pixels; the window system is given it at the window's scale as the window's
    // minimum, so that neither the user nor a window manager can shrink it further.
    static constexpr int32_t kSmallestClientWidth = 120;
    static constexpr int32_t kSmallestClientHeight = 1;

    // How the window shows the design now (see TScale).
    TScale Scale() const { return scale_; }

    void Show();
    bool Visible() const;

    // Asks the window to close, through the same path as its close box.
    void Close();

    // Whether the window was given a design of its own (see RequireDerivedFormResource).
    virtual bool HasDesign() const { return false; }

    std::function<void()> OnCreate;
    std::function<void()> OnActivate;  // runs once, when the window first becomes active
    std::function<void()> OnClose;

    // The window system's side of the window.
    backend::WindowPeer& Peer() const { return *window_; }

private:
    friend class TControl;
    class Events;

    void applyTabOrder();
    void activated();
    void closeRequested();
    void scaleChanged();
    TScale currentScale() const;
    void applyMinimumClientSize();
    int32_t toWindowUnits(double designLength) const;
    std::pair<double, double> designClientSize() const;
    void resizeClient(double designWidth, double designHeight);

    // The client size last given to the window, in design pixels and in the window's units.
    struct GivenClientSize {
        double width = 0;
        double height = 0;
        int32_t shownWidth = -1;
        int32_t shownHeight = -1;
    };
    GivenClientSize given_;

    std::unique_ptr<Events> events_;
    std::unique_ptr<backend::WindowPeer> window_;
    TScale scale_;
    std::vector<TControl*> controls_;
    bool activatedOnce_ = false;
    int32_t placedLeft_ = 0;
    int32_t placedTop_ = 0;
};

}  // namespace platform
