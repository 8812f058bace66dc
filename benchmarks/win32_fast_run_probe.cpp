// The Windows program's window, made as the program makes it (in the caller's working
// directory, empty, so with the default drawing area) at the DPI the system gives, and painted
// once, then one press of "Button6-fast" after another, through the same door as a click:
// prints each run's length. Then steady steps of the animation (steady_steps.h), each followed
// by the pump: prints the device pixels the image control repainted per step and those of the
// two squares' boxes at the window's scale.
//
//   win32_fast_run_probe [RUNS]      (5 by default)
#include "platform/forms.h"
#include "qmw260u1.h"
#include "steady_steps.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using platform::Application;

// Pumps until nothing waits to be painted, for at most ten seconds.
bool PumpUntilPainted() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        Application.ProcessMessages();
        if (QMW260f1->Image1.PaintedPixels() > 0 && (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT) == 0)
            return true;
        platform::Sleep(1);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void ReportSteadySteps() {
    constexpr int kSteps = 2000;
    steady_steps::Stepper steps(*QMW260f1);
    if (!PumpUntilPainted()) return;
    const uint64_t before = QMW260f1->Image1.PaintedPixels();
    for (int i = 0; i < kSteps; ++i) {
        steps.Step();
        Application.ProcessMessages();
    }
    PumpUntilPainted();
    const double scale = QMW260f1->Scale().Screen;
    std::printf("painted_per_step %.1f\n",
                steps.PerStep(static_cast<double>(QMW260f1->Image1.PaintedPixels() - before)));
    std::printf("squares_per_step %.1f\n", steps.SquaresPerStep(scale));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    platform::RequireDerivedFormResource = true;
    Application.Initialize();
    Application.CreateForm(QMW260f1);
    QMW260f1->Show();
    if (!PumpUntilPainted()) return EXIT_FAILURE;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Application.RunHandler(QMW260f1->Button6.OnClick);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("fast_run_ms %.1f\n", took.count());
        std::fflush(stdout);
    }
    ReportSteadySteps();
    Application.ReleaseForms();
    return EXIT_SUCCESS;
}
