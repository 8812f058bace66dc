// The window at the display's scale (QT_SCALE_FACTOR, set for each run of this program) and at
// larger application fonts (larger in size, or wider alone): every caption whole within its
// button, the whole text of the text box shown, the settings still in design pixels, and the
// default font keeping the design. And what reaches the screen as the drawing area changes: at
// a fractional scale a bitmap pixel shares device pixels with its neighbours, and every one it
// touches must be repainted with it.
#include "support/window_fixture.h"

#include "support/shown_pixels.h"

#include <QApplication>
#include <QBackingStore>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>
#include <optional>

using namespace platform;

namespace {

// Where a push button draws its caption, as its style lays it out.
QRect contentsOf(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

// How a desktop font is larger than the default one: at a larger size, so taller and wider
// alike, or wider at the same height, as a broader family is.
enum class Larger { BySize, ByWidthAlone };

// Sets the application font to the default one made larger by the factor, for as long as it
// lives.
class ApplicationFont {
public:
    ApplicationFont(double factor, Larger how) : original_(QApplication::font()) {
        QFont larger = original_;
        if (how == Larger::BySize)
            larger.setPointSizeF(original_.pointSizeF() * factor);
        else
            larger.setStretch(static_cast<int>(std::lround(100 * factor)));
        QApplication::setFont(larger);
    }
    ~ApplicationFont() { QApplication::setFont(original_); }
    const QFont& original() const { return original_; }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont original_;
};

// The device pixels the window holds for the screen (its backing store, which the window system
// is handed as it is), and what painting the whole window afresh gives now.
QImage shownOnScreen(QWidget& window) {
    QPaintDevice* device = window.backingStore()->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return {};
    return static_cast<const QImage*>(device)->convertToFormat(QImage::Format_RGB32);
}

QImage paintedAfresh(QWidget& window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

Q_DECLARE_METATYPE(Larger)

class TestScale : public QObject {
    Q_OBJECT

private slots:
    void textFitsAtEveryFontSize_data();
    void textFitsAtEveryFontSize();
    void defaultFontKeepsTheDesign();
    void changedPixelsReachTheScreenWhereverTheyFall();
};

void TestScale::textFitsAtEveryFontSize_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<Larger>("how");
    QTest::addColumn<bool>("afterShowing");
    QTest::newRow("1x") << 1.0 << Larger::BySize << false;
    QTest::newRow("1.5x") << 1.5 << Larger::BySize << false;
    QTest::newRow("2x") << 2.0 << Larger::BySize << false;
    QTest::newRow("1.5x, chosen while the window shows") << 1.5 << Larger::BySize << true;
    QTest::newRow("2x, chosen while the window shows") << 2.0 << Larger::BySize << true;
    QTest::newRow("1.5x as wide, as tall") << 1.5 << Larger::ByWidthAlone << false;
    QTest::newRow("1.5x as wide, as tall, chosen while the window shows")
        << 1.5 << Larger::ByWidthAlone << true;
}

void TestScale::textFitsAtEveryFontSize() {
    QFETCH(double, factor);
    QFETCH(Larger, how);
    QFETCH(bool, afterShowing);
    WindowFixture fixture;
    std::optional<ApplicationFont> font;
    if (!afterShowing) font.emplace(factor, how);
    TQMW260f1& f = fixture.create(true);
    if (afterShowing) font.emplace(factor, how);
    if (how == Larger::ByWidthAlone)
        QCOMPARE(QFontMetricsF(QApplication::font()).height(),
                 QFontMetricsF(font->original()).height());
    QApplication::processEvents();  // the text box lays out its lines

    const double layout = f.Scale().Layout;
    QVERIFY2(layout >= factor * 0.95 && layout <= factor * 1.1, qPrintable(QString::number(layout)));
    const QSize client = WidgetOf(f)->size();
    QCOMPARE(client, QSize(std::lround(580 * layout), std::lround(436 * layout)));
    QCOMPARE(QSize(f.Width(), f.Height()), QSize(580, 436));
    QCOMPARE(WidgetOf(f)->minimumSize(), QSize(std::lround(120 * layout), std::lround(layout)));

    for (const NamedButton& named : kButtons) {
        const auto* button = static_cast<const QPushButton*>(WidgetOf(f.*named.button));
        const QFontMetrics metrics = button->fontMetrics();
        const QRect contents = contentsOf(*button);
        const QByteArray seen = button->text().toUtf8() + ": " +
                                QByteArray::number(metrics.horizontalAdvance(button->text())) +
                                " x " + QByteArray::number(metrics.height()) + " in " +
                                QByteArray::number(contents.width()) + " x " +
                                QByteArray::number(contents.height());
        QVERIFY2(metrics.horizontalAdvance(button->text()) <= contents.width(), seen.constData());
        QVERIFY2(metrics.height() <= contents.height(), seen.constData());
        // And as drawn: the letters lie inside the contents, a caption too wide reaching
        // beyond them to the button's edges.
        const Ink ink = inkIn(shownPixels(*button), button->rect());
        QVERIFY2(ink.pixels > 0 && QRectF(contents).contains(ink.bounds), seen.constData());
    }

    const auto* memo = static_cast<const QPlainTextEdit*>(WidgetOf(f.Memo1));
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);  // every line shows at once
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
    const QString unseen = lineNotShown(*memo);
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen));
}

// Today's layout exactly, in logical pixels, whatever the display's scale.
void TestScale::defaultFontKeepsTheDesign() {
    WindowFixture fixture;
    TQMW260f1& f = fixture.create(true);
    QCOMPARE(f.Scale(), (TScale{1, 1}));
    QCOMPARE(WidgetOf(f)->size(), QSize(580, 436));
    QCOMPARE(WidgetOf(f.Button8)->geometry(), QRect(432, 176, 128, 25));
    QCOMPARE(WidgetOf(f.Memo1)->geometry(), QRect(8, 256, 311, 167));
    QCOMPARE(WidgetOf(f.Image1)->geometry(), QRect(8, 40, 300, 200));
    QCOMPARE(WidgetOf(f)->minimumSize(), QSize(120, 1));
}

// Rectangles a few pixels across, as lines and the animation's squares change (9 x 9), at each
// place a rectangle can take against the device pixels (at 125 % four bitmap pixels repeat on
// five device pixels), drawn and painted over again: each time, the screen holds what a repaint
// of the whole window would paint, not a sliver of the picture before.
void TestScale::changedPixelsReachTheScreenWhereverTheyFall() {
    WindowFixture fixture;
    TQMW260f1& f = fixture.create(true);
    QWidget& window = *WidgetOf(f);
    const auto settle = [] {
        Application.ProcessMessages();  // the changed rectangles go to the image control
        QApplication::processEvents();  // which paints them
    };
    settle();
    QVERIFY2(!shownOnScreen(window).isNull(), "the window holds no picture for the screen");
    TCanvas& canvas = f.Image1.Canvas();
    for (const int32_t width : {1, 2, 3, 4, 9}) {
        for (const int32_t height : {1, 2, 3, 4, 9}) {
            for (int32_t place = 0; place < 16; ++place) {
                const TRect rect = Rect(50 + place % 4, 40 + place / 4, 50 + place % 4 + width,
                                        40 + place / 4 + height);
                for (const TGraphicsColor colour : {f.clPnt0, f.clBkg}) {
                    canvas.Brush.Color = colour;
                    canvas.FillRect(rect);
                    settle();
                    const QByteArray what = QByteArray::number(width) + " x " +
                                            QByteArray::number(height) + " at " +
                                            QByteArray::number(rect.Left) + "," +
                                            QByteArray::number(rect.Top) +
                                            (colour == f.clBkg ? " painted over" : " drawn");
                    QVERIFY2(shownOnScreen(window) == paintedAfresh(window), what.constData());
                }
            }
        }
    }
}

QTEST_MAIN(TestScale)
#include "test_scale.moc"
