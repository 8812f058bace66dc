// A window system that exists only in memory: the backend the shared window layer's tests link
// in place of Qt or the Windows API. It keeps what it is told, queues "events" as plain tasks,
// and lets a test act as the user (click a button, ask a window to close, activate it) or as the
// desktop (move the window to a screen of another scale, choose another text size).
// The test program defines platform::backend::MakeToolkit to make a fake::Toolkit.
#pragma once

#include "platform/backend.h"
#include "platform/forms.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fake {

using namespace platform;

// Everything the fake window system was asked to do that a test may want to look at.
struct World {
    std::deque<std::function<void()>> events;  // what the next pump or loop turn runs
    bool loopRunning = false;
    bool quitAsked = false;
    std::vector<int> depthsAtQuit;  // the handler depth at every quit request
    std::vector<std::pair<backend::BoxKind, std::string>> boxes;
    TModalResult boxAnswer = mrOk;
    std::string clipboard;
    int pumps = 0;
    // The screen new windows open on.
    double screenScale = 1;
    double textScale = 1;

    void runOne() {
        auto task = std::move(events.front());
        events.pop_front();
        task();
    }

    // Runs what is queued now; tasks that queue more are left for the next turn.
    void runPending() {
        for (std::size_t n = events.size(); n > 0 && !events.empty(); --n) runOne();
    }
};

inline World& world() {
    static World w;
    return w;
}

template <typename Peer>
class Control : public Peer {
public:
    void SetBounds(const TBounds& bounds) override { bounds_ = bounds; }
    TBounds Bounds() const override { return bounds_; }
    void Raise() override {}
    void SetAccessibleText(const std::string& name, const std::string& description) override {
        accessibleName = name;
        accessibleDescription = description;
    }

    std::string accessibleName;
    std::string accessibleDescription;

private:
    TBounds bounds_;
};

class Button final : public Control<backend::ButtonPeer> {
public:
    explicit Button(std::function<void()> clicked) : clicked_(std::move(clicked)) {}
    // A click by the user: ignored while the button is disabled, as a real one ignores it.
    void Click() {
        if (enabled_) clicked_();
    }
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    std::string Caption() const override { return caption_; }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }
    void SetFocus() override {}
    bool Focused() const override { return false; }

private:
    std::function<void()> clicked_;
    std::string caption_;
    bool enabled_ = true;
};

class Image final : public Control<backend::ImagePeer> {
public:
    void SetPicture(const TBitmap* bitmap) override { picture = bitmap; }
    void Invalidate(const std::vector<TRect>& changed) override {
        invalidated.insert(invalidated.end(), changed.begin(), changed.end());
    }
    uint64_t PaintedPixels() const override { return 0; }

    const TBitmap* picture = nullptr;
    std::vector<TRect> invalidated;
};

class Memo final : public Control<backend::MemoPeer> {
public:
    void SetLines(const std::vector<std::string>& lines) override { lines_ = lines; }
    std::vector<std::string> Lines() const override { return lines_; }

private:
    std::vector<std::string> lines_;
};

class Window final : public backend::WindowPeer {
public:
    explicit Window(backend::WindowEvents& events) : events_(events) {}

    // What the user or the window system does to the window.
    void Activate() { events_.Activated(); }
    void CloseBox() { events_.CloseRequested(); }
    void ChangeScale(double screen, double text) {
        screenScale = screen;
        textScale = text;
        events_.ScaleChanged();
    }

    void SetCaption(const std::string& caption) override { caption_ = caption; }
    std::string Caption() const override { return caption_; }
    TBounds Geometry() const override {
        // A window system that cannot tell where the window is makes something up.
        return knowsPosition ? geometry : TBounds{-3, -30, geometry.Width, geometry.Height};
    }
    void Move(int32_t left, int32_t top) override {
        geometry.Left = left;
        geometry.Top = top;
    }
    void Resize(int32_t width, int32_t height) override {
        geometry.Width = width;
        geometry.Height = height;
    }
    bool KnowsPosition() const override { return knowsPosition; }
    void SetMinimumClientSize(int32_t width, int32_t height) override {
        minimumClientSize = {width, height};
    }
    double ScreenScale() const override { return screenScale; }
    double TextScale() const override { return textScale; }
    void Show() override { visible_ = true; }
    bool Visible() const override { return visible_; }
    void RequestClose() override { events_.CloseRequested(); }
    void SetTabOrder(const std::vector<backend::ControlPeer*>& order) override { tabOrder = order; }

    std::unique_ptr<backend::ButtonPeer> MakeButton(std::function<void()> clicked) override {
        return std::make_unique<Button>(std::move(clicked));
    }
    std::unique_ptr<backend::ImagePeer> MakeImage() override { return std::make_unique<Image>(); }
    std::unique_ptr<backend::MemoPeer> MakeMemo() override { return std::make_unique<Memo>(); }

    TBounds geometry;
    bool knowsPosition = true;
    std::vector<backend::ControlPeer*> tabOrder;
    std::pair<int32_t, int32_t> minimumClientSize{0, 0};
    double screenScale = world().screenScale;
    double textScale = world().textScale;

private:
    backend::WindowEvents& events_;
    std::string caption_;
    bool visible_ = false;
};

class Toolkit final : public backend::Toolkit {
public:
    std::unique_ptr<backend::WindowPeer> MakeWindow(backend::WindowEvents& events) override {
        return std::make_unique<Window>(events);
    }
    void RunEventLoop() override {
        World& w = world();
        w.loopRunning = true;
        w.quitAsked = false;
        while (!w.quitAsked && !w.events.empty()) w.runOne();
        w.loopRunning = false;
    }
    void QuitEventLoop() override {
        world().depthsAtQuit.push_back(Application.HandlerDepth());
        if (world().loopRunning) world().quitAsked = true;
    }
    void ProcessPendingEvents() override {
        ++world().pumps;
        world().runPending();
    }
    void Post(std::function<void()> task) override { world().events.push_back(std::move(task)); }
    TModalResult ShowBox(backend::BoxKind kind, const std::string&, const std::string& text,
                         backend::WindowPeer*) override {
        world().boxes.emplace_back(kind, text);
        return world().boxAnswer;
    }
    void SetClipboardText(const std::string& text) override { world().clipboard = text; }
    void ClearClipboard() override { world().clipboard.clear(); }
    std::string ClipboardText() override { return world().clipboard; }
};

inline Window& windowOf(const TForm& form) { return static_cast<Window&>(form.Peer()); }
inline Button& buttonOf(const TButton& button) { return static_cast<Button&>(button.Peer()); }
inline Image& imageOf(const TImage& image) { return static_cast<Image&>(image.Peer()); }
inline Memo& memoOf(const TMemo& memo) { return static_cast<Memo&>(memo.Peer()); }

}  // namespace fake
