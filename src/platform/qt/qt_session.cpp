#include "platform/qt/qt_session.h"

#include "platform/forms.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace platform::qt {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler writes to one end, the event loop reads the other. The write end never blocks:
// a flood of signals that fills the pipe loses nothing, since one byte already wakes the loop.
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(kSignals)];
bool caught[std::size(kSignals)] = {};

void wakeTheEventLoop(int) {
    // The loop does not turn while the closing handler writes: a second request is handled here.
    if (TApplication::EndingFromOutside()) TApplication::EndAgain();
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void drainThePipe() {
    char bytes[64];
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

void catchSignals() {
    struct sigaction action {};
    action.sa_handler = wakeTheEventLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (sigaction(kSignals[i], nullptr, &previousActions[i]) != 0) continue;
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        caught[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void releaseSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (caught[i]) sigaction(kSignals[i], &previousActions[i], nullptr);
        caught[i] = false;
    }
}

}  // namespace

EndRequests::EndRequests() {
    // Without a pipe the signals keep ending the program at once, as they do by default.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
        drainThePipe();
        Application.EndFromOutside();
    });
    catchSignals();
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, notifier_.get(),
                     [](QSessionManager&) { Application.EndFromOutside(); });
#endif
}

EndRequests::~EndRequests() {
    if (!notifier_) return;
    releaseSignals();
    notifier_.reset();
    for (int& end : signalPipe) {
        close(end);
        end = -1;
    }
}

}  // namespace platform::qt
