// Requests from outside to end the program: SIGTERM, SIGHUP and SIGINT (a service manager,
// `kill` or `timeout`, a closed terminal, Ctrl+C, a desktop session or systemd --user as it
// ends), and the session manager's request to save as the session ends. Each becomes
// Application.EndFromOutside, run from whichever event loop turns next: the program's own, a
// box's or the pump of a running animation.
#pragma once

#include <memory>

class QSocketNotifier;

namespace platform::qt {

class EndRequests {
public:
    // Until this is destroyed. A signal only wakes the loop (nothing else is safe in a signal
    // handler); however many come before the loop turns, they are one request. One that comes
    // while a request is being handled ends the program at once. A signal that the program was
    // started with ignored (nohup's SIGHUP, SIGINT of a background job) stays ignored.
    EndRequests();
    ~EndRequests();
    EndRequests(const EndRequests&) = delete;
    EndRequests& operator=(const EndRequests&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform::qt
