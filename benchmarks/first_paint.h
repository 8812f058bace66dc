// Shared by the start-up probes: once the watched window has been painted for the first
// time, print when that was and how much memory the process needed at most, and end at once.
//
// The time is CLOCK_MONOTONIC in nanoseconds, the clock the caller reads just before it starts
// the process, so that the difference covers everything from exec to the first frame.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <sys/resource.h>

class FirstPaintExit : public QObject {
public:
    explicit FirstPaintExit(QWidget* window) : window_(window) {
        window_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // The children paint in the same pass, and the frame is flushed after it: report
            // once control is back in the event loop.
            QTimer::singleShot(0, [] { ReportAndExit(); });
        }
        return false;
    }

private:
    [[noreturn]] static void ReportAndExit() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("first_paint_monotonic_ns %lld\nmax_rss_kb %ld\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                    usage.ru_maxrss);
        std::fflush(stdout);
        std::_Exit(EXIT_SUCCESS);
    }

    QWidget* window_;
    bool painted_ = false;
};

// For the two plain-Qt probes: the Qt application, made as the program makes its own.
inline std::unique_ptr<QApplication> MakeProbeApplication() {
    static int argc = 1;
    static char name[] = "QMW260";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return app;
}

// For the two plain-Qt probes: gives the window the program's default place and size, shows it
// as the program shows its own, and runs the event loop until its first paint ends the process.
inline int ShowUntilFirstPaint(QWidget& window) {
    window.resize(580, 436);
    window.move(20, 20);
    const FirstPaintExit exitAtFirstPaint(&window);
    window.show();
    window.raise();
    window.activateWindow();
    QApplication::exec();
    return EXIT_FAILURE;  // the window was never painted
}
