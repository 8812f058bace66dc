// The program's window in the page, made as the program makes it (with the settings of the
// page's store, which scripts/bench empties first) and painted once, then one press of
// "Button6-fast" after another, through the same door as a click: prints each run's length.
#include "platform/forms.h"
#include "platform/sysutils.h"
#include "qmw260u1.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using platform::Application;

int main() {
    constexpr int kRuns = 5;
    platform::RequireDerivedFormResource = true;
    Application.Initialize();
    Application.CreateForm(QMW260f1);
    QMW260f1->Show();
    while (QMW260f1->Image1.PaintedPixels() == 0) {
        Application.ProcessMessages();
        platform::Sleep(1);
    }
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Application.RunHandler(QMW260f1->Button6.OnClick);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("fast_run_ms %.1f\n", took.count());
    }
    Application.ReleaseForms();
    return EXIT_SUCCESS;
}
