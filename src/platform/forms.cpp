#include "platform/forms.h"

#include "platform/backend.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace platform {

bool RequireDerivedFormResource = false;
TApplication Application;

namespace {

// Set once the program has begun to end from outside. Lock-free, so that a signal handler may
// read it.
std::atomic<bool> endingFromOutside{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// An error that escaped a handler: the message the error box shows, and what the system said
// of it, where a system call failed.
struct Failure {
    std::string message;
    std::string reason;
};

Failure failureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return {"Out of memory", {}};
    } catch (const Exception& e) {
        return {e.what(), e.Reason()};
    } catch (const std::exception& e) {
        return {e.what(), {}};
    } catch (...) {
        return {"Unknown error", {}};
    }
}

// One line: the program's name (once it has its title), the message and the system's reason.
void tellOnStandardError(const std::string& title, const Failure& failure) {
    std::string line = title.empty() ? std::string() : title + ": ";
    line += failure.message;
    if (!failure.reason.empty()) line += ": " + failure.reason;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

// The nearest whole number, held at the ends of the 32-bit range, so that a size read from the
// settings cannot wrap once scaled.
int32_t rounded(double value) {
    return static_cast<int32_t>(std::clamp<double>(std::round(value),
                                                   std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// A length or coordinate of the design at a scale.
int32_t scaled(double design, double scale) { return rounded(design * scale); }

// How far the second edge lies beyond the first, none when it does not.
int32_t distance(int32_t from, int32_t to) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{to} - from, 0,
                                                    std::numeric_limits<int32_t>::max()));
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
        const Failure failure = failureOf(std::current_exception());
        if (EndingFromOutside()) {
            // Nobody is left to answer a box.
            tellOnStandardError(Title, failure);
        } else {
            flushRepaints();  // Show what the handler drew before it failed.
            if (ShowErrorBox(failure.message) == mrCancel) Halt(EXIT_FAILURE);
        }
    }
    --handlerDepth_;
    flushRepaints();
    endLoopIfDone();
    return completed;
}

void TApplication::EndFromOutside() {
    if (endingFromOutside.exchange(true)) EndAgain();
    // The closing handler alone: the program ends here, so nothing waits for the loop.
    const TForm* main = MainForm();
    const bool written = main == nullptr || RunHandler(main->OnClose);
    Halt(written ? EXIT_SUCCESS : EXIT_FAILURE);
}

bool TApplication::EndingFromOutside() noexcept { return endingFromOutside.load(); }

void TApplication::EndAgain() noexcept { std::_Exit(EXIT_FAILURE); }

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
    : owner_(owner), peer_(std::move(peer)) {
    owner.controls_.push_back(this);
}

TControl::~TControl() = default;

void TControl::SetBounds(const TBounds& bounds) {
    design_ = bounds;
    place();
}

void TControl::place() { peer_->SetBounds(shownBounds(design_, owner_.Scale())); }

TBounds TControl::shownBounds(const TBounds& design, const TScale& scale) const {
    // Edges, not sizes, are rounded: two controls that touch in the design touch on the screen.
    const int32_t left = scaled(design.Left, scale.Layout);
    const int32_t top = scaled(design.Top, scale.Layout);
    const int32_t right = scaled(static_cast<double>(design.Left) + design.Width, scale.Layout);
    const int32_t bottom = scaled(static_cast<double>(design.Top) + design.Height, scale.Layout);
    return TBounds{left, top, distance(left, right), distance(top, bottom)};
}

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

void TControl::SetAccessibleName(const std::string& name) {
    accessibleName_ = name;
    announce();
}

void TControl::SetAccessibleDescription(const std::string& description) {
    accessibleDescription_ = description;
    announce();
}

void TControl::announce() { peer_->SetAccessibleText(accessibleName_, accessibleDescription_); }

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

TBounds TImage::shownBounds(const TBounds& design, const TScale& scale) const {
    return TBounds{scaled(design.Left, scale.Layout), scaled(design.Top, scale.Layout),
                   scaled(design.Width, scale.Screen), scaled(design.Height, scale.Screen)};
}

void TImage::SetPicture(std::unique_ptr<TBitmap> bitmap) {
    picture_ = std::move(bitmap);
    image().SetPicture(picture_.get());
    if (picture_) {
        picture_->Canvas().OnChange = [this] { Application.scheduleRepaint(*this); };
        picture_->Canvas().TakeChangedRects();
        SetAccessibleDescription(std::to_string(picture_->Width()) + " x " +
                                 std::to_string(picture_->Height()) + " pixels");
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

class TForm::Events final : public backend::WindowEvents {
public:
    explicit Events(TForm& form) : form_(form) {}
    void Activated() override { form_.activated(); }
    void CloseRequested() override { form_.closeRequested(); }
    void ScaleChanged() override { form_.scaleChanged(); }

private:
    TForm& form_;
};

TForm::TForm()
    : events_(std::make_unique<Events>(*this)),
      window_(Application.Toolkit().MakeWindow(*events_)),
      scale_(currentScale()) {
    const TBounds placed = window_->Geometry();
    placedLeft_ = placed.Left;
    placedTop_ = placed.Top;
    applyMinimumClientSize();
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) { window_->SetCaption(caption); }
std::string TForm::Caption() const { return window_->Caption(); }

int32_t TForm::Left() const { return window_->KnowsPosition() ? window_->Geometry().Left : placedLeft_; }
int32_t TForm::Top() const { return window_->KnowsPosition() ? window_->Geometry().Top : placedTop_; }
int32_t TForm::Width() const { return rounded(window_->Geometry().Width / scale_.Layout); }
int32_t TForm::Height() const { return rounded(window_->Geometry().Height / scale_.Layout); }

void TForm::SetLeft(int32_t left) {
    placedLeft_ = left;
    window_->Move(left, Top());
}

void TForm::SetTop(int32_t top) {
    placedTop_ = top;
    window_->Move(Left(), top);
}

void TForm::SetWidth(int32_t width) {
    resizeClient(std::max(width, kSmallestClientWidth), designClientSize().second);
}

void TForm::SetHeight(int32_t height) {
    resizeClient(designClientSize().first, std::max(height, kSmallestClientHeight));
}

// While the window keeps the size it was last given, that size's design pixels are known
// exactly; once the user has resized it, they follow from its size now.
std::pair<double, double> TForm::designClientSize() const {
    const TBounds shown = window_->Geometry();
    return {shown.Width == given_.shownWidth ? given_.width : shown.Width / scale_.Layout,
            shown.Height == given_.shownHeight ? given_.height : shown.Height / scale_.Layout};
}

void TForm::resizeClient(double designWidth, double designHeight) {
    const int32_t width = toWindowUnits(designWidth);
    const int32_t height = toWindowUnits(designHeight);
    window_->Resize(width, height);
    given_ = GivenClientSize{designWidth, designHeight, width, height};
}

int32_t TForm::toWindowUnits(double designLength) const { return scaled(designLength, scale_.Layout); }

TScale TForm::currentScale() const {
    // Text smaller than the design's leaves the design's layout: the captions fit it anyway.
    const double screen = window_->ScreenScale();
    return TScale{screen * std::max(1.0, window_->TextScale()), screen};
}

void TForm::applyMinimumClientSize() {
    window_->SetMinimumClientSize(toWindowUnits(kSmallestClientWidth),
                                  toWindowUnits(kSmallestClientHeight));
}

// Laid out again from the design, never from the rounded places of the old scale, and the same
// size in design pixels as before: what the user sees keeps its proportions, and moving back
// and forth between screens never drifts by a rounding.
void TForm::scaleChanged() {
    const auto [width, height] = designClientSize();
    const TScale old = scale_;
    scale_ = currentScale();
    if (scale_ == old) return;
    for (TControl* control : controls_) control->place();
    applyMinimumClientSize();
    resizeClient(width, height);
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
