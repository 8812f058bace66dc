#include "platform/forms.h"

#include "platform/backend.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace platform {

bool RequireDerivedFormResource = false;
TApplication Application;

namespace {

std::string errorMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() = default;

TApplication::~TApplication() {
    // Reached with windows still alive only when the program is cut short (the display
    // connection broke, say) and exits from inside the window system: tearing it down then is
    // unsafe, and the system frees it all anyway.
    if (!forms_.empty()) {
        for (auto& form : forms_) static_cast<void>(form.release());
        static_cast<void>(toolkit_.release());
    }
}

void TApplication::Initialize() {
    if (!toolkit_) toolkit_ = backend::MakeToolkit();
}

backend::Toolkit& TApplication::Toolkit() {
    Initialize();
    return *toolkit_;
}

void TApplication::adoptForm(std::unique_ptr<TForm> form) {
    if (RequireDerivedFormResource && !form->HasDesign())
        throw Exception("A window without a design of its own cannot be created");
    TForm& created = *form;
    forms_.push_back(std::move(form));
    RunHandler(created.OnCreate);
}

void TApplication::Run() {
    if (TForm* main = MainForm(); main != nullptr && !terminated_) {
        main->Show();
        if (!terminated_) Toolkit().RunEventLoop();
    }
    ReleaseForms();
    toolkit_.reset();
}

void TApplication::ProcessMessages() {
    flushRepaints();
    Toolkit().ProcessPendingEvents();
}

void TApplication::Terminate() {
    terminated_ = true;
    endLoopIfDone();
}

bool TApplication::RunHandler(const std::function<void()>& handler) {
    if (!handler) return true;
    ++handlerDepth_;
    bool completed = true;
    try {
        handler();
    } catch (...) {
        completed = false;
        const std::string message = errorMessageOf(std::current_exception());
        flushRepaints();  // Show what the handler drew before it failed.
        if (ShowErrorBox(message) == mrCancel) Halt(EXIT_FAILURE);
    }
    --handlerDepth_;
    flushRepaints();
    endLoopIfDone();
    return completed;
}

void TApplication::ReleaseForms() {
    forms_.clear();
    imagesToRepaint_.clear();
    terminated_ = false;
}

void TApplication::endLoopIfDone() {
    if (terminated_ && handlerDepth_ == 0 && toolkit_) toolkit_->QuitEventLoop();
}

void TApplication::scheduleRepaint(TImage& image) {
    const bool first = imagesToRepaint_.empty();
    if (std::find(imagesToRepaint_.begin(), imagesToRepaint_.end(), &image) ==
        imagesToRepaint_.end())
        imagesToRepaint_.push_back(&image);
    // Drawing outside any handler or pump (a test, say) still shows at the next turn of the
    // event loop.
    if (first) Toolkit().Post([this] { flushRepaints(); });
}

void TApplication::forgetRepaint(TImage& image) {
    auto& images = imagesToRepaint_;
    images.erase(std::remove(images.begin(), images.end(), &image), images.end());
}

void TApplication::flushRepaints() {
    // Swap first: a repaint never draws, but keep the loop safe if one ever did.
    std::vector<TImage*> pending;
    pending.swap(imagesToRepaint_);
    for (TImage* image : pending) image->repaintChanged();
}

void Halt(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

// ---------------------------------------------------------------------------------------------
// Modal boxes

namespace {

TDialogHook& dialogHook() {
    static TDialogHook hook;
    return hook;
}

}  // namespace

void SetDialogHook(TDialogHook hook) { dialogHook() = std::move(hook); }

TModalResult ShowBox(TDialogRecord::Kind kind, const std::string& text) {
    const TDialogRecord record{kind, Application.Title, text};
    if (dialogHook()) return dialogHook()(record);
    TForm* main = Application.MainForm();
    return Application.Toolkit().ShowBox(
        kind == TDialogRecord::Error ? backend::BoxKind::Error : backend::BoxKind::Message,
        record.caption, record.text, main != nullptr ? &main->Peer() : nullptr);
}

std::string ErrorBoxText(const std::string& message) {
    std::string text = message;
    if (text.empty() || text.back() != '.') text += '.';
    return text + "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";
}

TModalResult ShowErrorBox(const std::string& message) {
    return ShowBox(TDialogRecord::Error, ErrorBoxText(message));
}

// ---------------------------------------------------------------------------------------------
// TControl and the controls

TControl::TControl(TForm& owner, std::unique_ptr<backend::ControlPeer> peer)
    : peer_(std::move(peer)) {
    owner.controls_.push_back(this);
}

TControl::~TControl() = default;

void TControl::SetBounds(const TBounds& bounds) { peer_->SetBounds(bounds); }
TBounds TControl::Bounds() const { return peer_->Bounds(); }

void TControl::SetWidth(int32_t width) {
    TBounds b = Bounds();
    b.Width = std::max(width, 0);
    SetBounds(b);
}

void TControl::SetHeight(int32_t height) {
    TBounds b = Bounds();
    b.Height = std::max(height, 0);
    SetBounds(b);
}

void TControl::Raise() { peer_->Raise(); }

TButton::TButton(TForm& owner)
    : TControl(owner, owner.Peer().MakeButton([this] { Application.RunHandler(OnClick); })) {}

backend::ButtonPeer& TButton::button() const { return static_cast<backend::ButtonPeer&>(Peer()); }

void TButton::SetCaption(const std::string& caption) { button().SetCaption(caption); }
std::string TButton::Caption() const { return button().Caption(); }
void TButton::SetEnabled(bool enabled) { button().SetEnabled(enabled); }
bool TButton::Enabled() const { return button().Enabled(); }
void TButton::SetFocus() { button().SetFocus(); }
bool TButton::Focused() const { return button().Focused(); }

TImage::TImage(TForm& owner) : TControl(owner, owner.Peer().MakeImage()) {}

TImage::~TImage() { Application.forgetRepaint(*this); }

backend::ImagePeer& TImage::image() const { return static_cast<backend::ImagePeer&>(Peer()); }

void TImage::SetPicture(std::unique_ptr<TBitmap> bitmap) {
    picture_ = std::move(bitmap);
    image().SetPicture(picture_.get());
    if (picture_) {
        picture_->Canvas().OnChange = [this] { Application.scheduleRepaint(*this); };
        picture_->Canvas().TakeChangedRects();
    }
}

TCanvas& TImage::Canvas() {
    if (!picture_) throw ENilReference();
    return picture_->Canvas();
}

uint64_t TImage::PaintedPixels() const { return image().PaintedPixels(); }

void TImage::repaintChanged() {
    if (!picture_) return;
    // Only what changed: a square drawn in one corner and another erased in the opposite one
    // repaint two small boxes, not the whole picture between them.
    const std::vector<TRect> changed = picture_->Canvas().TakeChangedRects();
    if (!changed.empty()) image().Invalidate(changed);
}

TMemo::TMemo(TForm& owner) : TControl(owner, owner.Peer().MakeMemo()) {}

backend::MemoPeer& TMemo::memo() const { return static_cast<backend::MemoPeer&>(Peer()); }

void TMemo::SetLines(const std::vector<std::string>& lines) { memo().SetLines(lines); }
std::vector<std::string> TMemo::Lines() const { return memo().Lines(); }

// ---------------------------------------------------------------------------------------------
// TForm

class TForm::Events : public backend::WindowEvents {
public:
    explicit Events(TForm& form) : form_(form) {}
    void Activated() override { form_.activated(); }
    void CloseRequested() override { form_.closeRequested(); }

private:
    TForm& form_;
};

TForm::TForm()
    : events_(std::make_unique<Events>(*this)),
      window_(Application.Toolkit().MakeWindow(*events_)) {
    const TBounds placed = window_->Geometry();
    placedLeft_ = placed.Left;
    placedTop_ = placed.Top;
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) { window_->SetCaption(caption); }
std::string TForm::Caption() const { return window_->Caption(); }

int32_t TForm::Left() const { return window_->KnowsPosition() ? window_->Geometry().Left : placedLeft_; }
int32_t TForm::Top() const { return window_->KnowsPosition() ? window_->Geometry().Top : placedTop_; }
int32_t TForm::Width() const { return window_->Geometry().Width; }
int32_t TForm::Height() const { return window_->Geometry().Height; }

void TForm::SetLeft(int32_t left) {
    placedLeft_ = left;
    window_->Move(left, Top());
}

void TForm::SetTop(int32_t top) {
    placedTop_ = top;
    window_->Move(Left(), top);
}

void TForm::SetWidth(int32_t width) {
    window_->Resize(std::max(width, kSmallestClientWidth), Height());
}

void TForm::SetHeight(int32_t height) {
    window_->Resize(Width(), std::max(height, kSmallestClientHeight));
}

void TForm::Show() {
    applyTabOrder();
    window_->Show();
}

bool TForm::Visible() const { return window_->Visible(); }

void TForm::Close() { window_->RequestClose(); }

void TForm::applyTabOrder() {
    std::vector<TControl*> ordered;
    for (TControl* control : controls_)
        if (control->TabOrder() >= 0) ordered.push_back(control);
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        return a->TabOrder() < b->TabOrder();
    });
    std::vector<backend::ControlPeer*> peers;
    for (TControl* control : ordered) peers.push_back(&control->Peer());
    window_->SetTabOrder(peers);
}

void TForm::activated() {
    if (activatedOnce_) return;
    activatedOnce_ = true;
    Application.RunHandler(OnActivate);
}

void TForm::closeRequested() {
    Application.RunHandler([this] {
        if (OnClose) OnClose();
        if (this == Application.MainForm()) Application.Terminate();
    });
}

}  // namespace platform
