// The Windows program's own start-up, made exactly as its main does, ending at the first
// painted frame of its window. Built with the program's resources; run it under Wine in a
// directory without a settings file to see the default window.
#include "win32_first_paint.h"

#include "platform/forms.h"
#include "platform/win32/win32_windows.h"
#include "qmw260u1.h"

int main() {
    platform::RequireDerivedFormResource = true;
    platform::Application.Initialize();
    platform::Application.CreateForm(QMW260f1);
    win32_probe::ExitAtFirstPaint(platform::win32::WindowOf(*QMW260f1));
    platform::Application.Run();
    return EXIT_FAILURE;  // the window was never painted
}
