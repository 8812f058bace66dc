// The window on Qt's offscreen platform, at the display scale QT_SCALE_FACTOR gives: one whole
// fast animation with its real pump and real pauses, against its floor of 272 pauses of 10 ms;
// and the device pixels the image control repaints for one steady step, against the device
// pixels of the two squares' own 9 x 9 boxes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "platform/forms.h"
#include "qmw260u1.h"
#include "platform/qt/qt_widgets.h"
#include "steady_steps.h"

namespace {

using platform::Application;

// Notes the first time a widget is painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// The program's window with a drawing area of the given size, made in a working directory of
// its own, shown, and painted once.
class ShownWindow {
public:
    ShownWindow(int width, int height) : oldDir_(QDir::currentPath()) {
        if (!dir_.isValid()) throw std::runtime_error("no temporary directory");
        QDir::setCurrent(dir_.path());
        QFile settings(TQMW260f1::kIniFileName);
        if (!settings.open(QIODevice::WriteOnly)) throw std::runtime_error("no settings file");
        settings.write(QByteArray("[DrawingArea]\r\nWidth=") + QByteArray::number(width) +
                       "\r\nHeight=" + QByteArray::number(height) + "\r\n");
        settings.close();
        Application.CreateForm(QMW260f1);
        const PaintWatch watch(platform::qt::WidgetOf(*QMW260f1));
        QMW260f1->Show();
        const QDeadlineTimer deadline(10000);
        while (!watch.painted && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!watch.painted) throw std::runtime_error("the window was never painted");
    }
    ~ShownWindow() {
        Application.ReleaseForms();
        QDir::setCurrent(oldDir_);
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    TQMW260f1& form() const { return *QMW260f1; }

private:
    QTemporaryDir dir_;
    QString oldDir_;
};

constexpr double kFastRunFloorSeconds = 272 * 0.010;

// One press of "Button6-fast", through the same door as a click.
void BM_FastAnimation(benchmark::State& state) {
    const ShownWindow window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) Application.RunHandler(window.form().Button6.OnClick);
    state.counters["floor_s"] = kFastRunFloorSeconds;
}
BENCHMARK(BM_FastAnimation)
    ->Args({300, 200})
    ->Args({4096, 4096})
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Steady steps as the animation makes them (steady_steps.h), each followed by the pump. The
// pixels of the paint events' regions are counted against the area the two squares cover.
void BM_RepaintOfSteadyStep(benchmark::State& state) {
    const ShownWindow window(300, 200);
    TQMW260f1& form = window.form();
    steady_steps::Stepper steps(form);
    Application.ProcessMessages();
    Application.ProcessMessages();

    const uint64_t paintedBefore = form.Image1.PaintedPixels();
    for (auto _ : state) {
        steps.Step();
        Application.ProcessMessages();
    }
    Application.ProcessMessages();
    const double scale = platform::qt::WidgetOf(form.Image1)->devicePixelRatioF();
    state.counters["painted_per_step"] =
        steps.PerStep(static_cast<double>(form.Image1.PaintedPixels() - paintedBefore));
    state.counters["squares_per_step"] = steps.SquaresPerStep(scale);
}
BENCHMARK(BM_RepaintOfSteadyStep)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise: the figures must not depend on a display being there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    Application.Initialize();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
