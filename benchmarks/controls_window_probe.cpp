// For comparison with the start-up probe: a plain Qt window of the program's size with the same
// kinds and number of controls (eleven captioned buttons, a ten-line text box, a title) and no
// program code, ending at its first painted frame. What it costs beyond the bare window is what
// showing text costs (fonts found, loaded and rendered), which no window with captions avoids.
#include "first_paint.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

int main() {
    const auto app = MakeProbeApplication();
    QWidget window;
    window.setWindowTitle("A window with captioned controls");
    for (int i = 0; i < 11; ++i) {
        auto* button = new QPushButton(QString("Button %1").arg(i), &window);
        button->setGeometry(i < 8 ? 336 : 440, 16 + 32 * (i % 8), 110, 25);
    }
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QString("Line %1 of the text box, about as long as its own").arg(i);
    auto* memo = new QPlainTextEdit(&window);
    memo->setGeometry(8, 256, 311, 167);
    memo->setPlainText(lines.join('\n'));
    return ShowUntilFirstPaint(window);
}
