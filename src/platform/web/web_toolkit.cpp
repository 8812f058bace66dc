// The application object of the browser: an event loop and a pump over the page's queue of
// events, posted tasks, the pause that lets the browser run, and the program's end.
//
// The program keeps its desktop model, a loop that a handler may re-enter: the page's
// listeners only queue what the user did, and the loop or a pump (ProcessPendingEvents, inside
// the animation) takes it from the queue and runs the handler here, on the program's own
// stack. Whenever the program waits (for events, during a pause, for a box's answer) Asyncify
// unwinds that stack to the browser and rewinds it when the wait is over.
#include "platform/forms.h"
#include "platform/sysutils.h"
#include "platform/web/web_backend.h"

#include <chrono>
#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>

namespace platform::web {
namespace {

std::unordered_map<int32_t, EventSink*>& sinks() {
    static std::unordered_map<int32_t, EventSink*> map;
    return map;
}

// The browser's timers count in milliseconds, and fractions of one are kept.
void PauseFor(std::chrono::nanoseconds duration) {
    qmw_async_pause(std::chrono::duration<double, std::milli>(duration).count());
}

class Toolkit final : public backend::Toolkit {
public:
    Toolkit() { SetSystemSleep(PauseFor); }

    // The application object goes as the program ends, when Application.Run has destroyed the
    // windows: the page can say so.
    ~Toolkit() override {
        SetSystemSleep(nullptr);
        qmw_program_ended(0);
    }

    std::unique_ptr<backend::WindowPeer> MakeWindow(backend::WindowEvents& events) override {
        return MakeWindowPeer(events);
    }

    void RunEventLoop() override {
        loopRunning_ = true;
        quitAsked_ = false;
        while (!quitAsked_) {
            ProcessPendingEvents();
            if (quitAsked_) break;
            // Tasks posted by the last turn run on the next, once the browser has had its turn.
            if (tasks_.empty())
                qmw_async_wait_for_event();
            else
                qmw_async_yield();
        }
        loopRunning_ = false;
    }

    void QuitEventLoop() override {
        if (loopRunning_) quitAsked_ = true;
    }

    void ProcessPendingEvents() override {
        PageEvent event;
        while (qmw_next_event(&event) != 0) tasks_.push_back([event] { Dispatch(event); });
        // What is queued now; tasks that queue more are left for the next turn.
        for (std::size_t n = tasks_.size(); n > 0 && !tasks_.empty() && !quitAsked_; --n) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
        }
        PaintInvalidatedImages();
    }

    void Post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }

    TModalResult ShowBox(backend::BoxKind kind, const std::string& caption,
                         const std::string& text, backend::WindowPeer* owner) override {
        return ShowPageBox(kind, caption, text, owner, [this] { ProcessPendingEvents(); });
    }

    void SetClipboardText(const std::string& text) override { WriteClipboardText(text); }
    // The asynchronous clipboard holds nothing of the program's own beside the text it was
    // given, which the next text replaces.
    void ClearClipboard() override {}
    std::string ClipboardText() override { return ReadClipboardText(); }

private:
    std::deque<std::function<void()>> tasks_;
    bool loopRunning_ = false;
    bool quitAsked_ = false;
};

}  // namespace

void Listen(int32_t element, EventSink& sink) { sinks()[element] = &sink; }
void Forget(int32_t element) { sinks().erase(element); }

void Dispatch(const PageEvent& event) {
    if (event.kind == kEnd) Application.EndFromOutside();
    const auto sink = sinks().find(event.target);
    if (sink != sinks().end()) sink->second->Handle(event);
}

}  // namespace platform::web

namespace platform::backend {

std::unique_ptr<Toolkit> MakeToolkit() { return std::make_unique<web::Toolkit>(); }

}  // namespace platform::backend
