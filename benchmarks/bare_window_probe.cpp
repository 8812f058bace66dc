// The reference for the start-up probe: a plain Qt window of the program's default size, made
// and shown the way the program makes and shows its own, ending at its first painted frame.
#include "first_paint.h"

#include <QApplication>

int main() {
    static int argc = 1;
    static char name[] = "QMW260";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QWidget window;
    window.resize(580, 436);
    window.move(20, 20);
    const FirstPaintExit exitAtFirstPaint(&window);
    window.show();
    window.raise();
    window.activateWindow();
    QApplication::exec();
    return EXIT_FAILURE;  // the window was never painted
}
