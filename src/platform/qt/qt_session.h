// The end of the user's session as a close request: SIGTERM and SIGHUP, which a desktop session
// or systemd --user sends as it ends, and the session manager's request to save, each handled
// from the event loop like a click on the close box.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform::qt {

class SessionEnd {
public:
    // Until this is destroyed, each of those requests runs requestClose from the event loop.
    // A signal only wakes the loop (nothing else is safe in a signal handler); however many
    // come, each turn of the loop asks once.
    explicit SessionEnd(std::function<void()> requestClose);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform::qt
