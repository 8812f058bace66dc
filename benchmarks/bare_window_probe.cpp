// The reference for the start-up probe: a plain Qt window of the program's default size, made
// and shown the way the program makes and shows its own, ending at its first painted frame.
#include "first_paint.h"

int main() {
    const auto app = MakeProbeApplication();
    QWidget window;
    return ShowUntilFirstPaint(window);
}
