// What the window tests see of a widget as the screen shows it: the pixels Qt paints for it
// (grab), at the display's scale, rather than what its properties say.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>

#include <algorithm>

// The letters' pixels (dark ones) of a picture within a rectangle of the widget's own pixels:
// how many device pixels, and the rectangle that holds them in the widget's pixels (empty when
// there are none).
struct Ink {
    int pixels = 0;
    QRectF bounds;
};

inline bool isDark(QRgb pixel) { return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 96; }

inline Ink inkIn(const QImage& picture, const QRectF& within) {
    const qreal scale = picture.devicePixelRatio();
    const QRect device =
        QRectF(within.topLeft() * scale, within.size() * scale).toAlignedRect() & picture.rect();
    Ink ink;
    QRect found;
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            if (isDark(picture.pixel(x, y))) {
                ++ink.pixels;
                found |= QRect(x, y, 1, 1);
            }
    if (ink.pixels > 0)
        ink.bounds = QRectF(found.topLeft() / scale, found.size() / scale);
    return ink;
}

// grab() paints the widget into a picture of its own, leaving the widget as it is.
inline QImage shownPixels(const QWidget& widget) {
    return const_cast<QWidget&>(widget).grab().toImage();
}

// The first line of the text box that the screen does not show whole, and why; empty when each
// shows. A line's place (the text cursor's at its start and at its end) must lie inside the
// box's visible part, and its letters be drawn there from its first to its last.
inline QString lineNotShown(const QPlainTextEdit& memo) {
    const QImage picture = shownPixels(memo);
    const QRect visible = memo.viewport()->geometry();
    const QFontMetrics metrics(memo.font());
    const qreal letter = metrics.averageCharWidth();
    QTextCursor cursor(memo.document());
    int number = 0;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        ++number;
        cursor.setPosition(block.position());
        const QRect start = memo.cursorRect(cursor).translated(visible.topLeft());
        cursor.setPosition(block.position() + block.length() - 1);
        const QRect end = memo.cursorRect(cursor).translated(visible.topLeft());
        const QRect line(start.topLeft(), QPoint(end.left(), end.bottom()));
        const QString where = QString("line %1 (%2 x %3 at %4,%5)")
                                  .arg(number)
                                  .arg(line.width())
                                  .arg(line.height())
                                  .arg(line.left())
                                  .arg(line.top());
        if (!visible.contains(line)) return where + " lies outside the shown part of the box";
        const Ink ink = inkIn(picture, line);
        const qreal lettersEnd =
            line.left() + metrics.horizontalAdvance(block.text().trimmed());
        if (ink.pixels == 0 || ink.bounds.left() > line.left() + letter ||
            ink.bounds.right() < lettersEnd - letter)
            return where + " is not drawn from its first letter to its last";
    }
    return number == 0 ? QString("the box holds no lines") : QString();
}
