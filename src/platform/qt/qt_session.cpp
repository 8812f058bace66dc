#include "platform/qt/qt_session.h"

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

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The handler writes to one end, the event loop reads the other. The write end never blocks:
// a flood of signals that fills the pipe loses nothing, since one byte already wakes the loop.
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(kSignals)];

void wakeTheEventLoop(int) {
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

}  // namespace

SessionEnd::SessionEnd(std::function<void()> requestClose) {
    // Without a pipe the signals keep ending the program at once, as they did before.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [requestClose] {
        drainThePipe();
        requestClose();
    });
    struct sigaction action {};
    action.sa_handler = wakeTheEventLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &previousActions[i]);
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, notifier_.get(),
                     [requestClose](QSessionManager&) { requestClose(); });
#endif
}

SessionEnd::~SessionEnd() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &previousActions[i], nullptr);
    notifier_.reset();
    for (int& end : signalPipe) {
        close(end);
        end = -1;
    }
}

}  // namespace platform::qt
