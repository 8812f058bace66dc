// The program's own start-up, made exactly as its main does, ending at the first painted frame
// of its window. Run it in a directory without a settings file to see the default window.
#include "first_paint.h"
#include "qmw260u1.h"
#include "platform/qt/qt_widgets.h"

#include "platform/forms.h"

int main() {
    platform::RequireDerivedFormResource = true;
    platform::Application.Initialize();
    platform::Application.CreateForm(QMW260f1);
    const FirstPaintExit exitAtFirstPaint(platform::qt::WidgetOf(*QMW260f1));
    platform::Application.Run();
    return EXIT_FAILURE;  // the window was never painted
}
