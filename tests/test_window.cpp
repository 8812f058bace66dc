// The window: its design, the settings it reads and writes, the drawing surface, focus, the
// two ways of closing, and the failures of creation and closing.
#include "support/window_fixture.h"

#include "support/shown_pixels.h"

#include "platform/filestore.h"

#include <QAccessible>
#include <QEventLoop>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <limits>

#include <sys/stat.h>

using namespace platform;

namespace {

// Turns the control's bounds into a QRect, which is built here from left, top, width and height,
// so a whole placement can be checked in one QCOMPARE and a mismatch prints all four numbers.
QRect boundsOf(const TControl& control) {
    const TBounds b = control.Bounds();
    return QRect(b.Left, b.Top, b.Width, b.Height);
}

// Button3 counts its clicks and gets the focus.
void focusButton3CountingClicks(TQMW260f1& f, int& clicked) {
    // Assigning OnClick replaces whatever the form had set there, so a press only counts. The
    // counter is captured by reference and must outlive the last click on the button.
    f.Button3.OnClick = [&clicked] { ++clicked; };
    f.Button3.SetFocus();
    // The focus may arrive only after some events have run, hence the retry. On failure the macro
    // returns from this helper alone, not from the test that called it, so callers look at
    // QTest::currentTestFailed() before they go on.
    QTRY_VERIFY(f.Button3.Focused());
}

}  // namespace

// Qt Test runs the private slots in the order of declaration, and a slot named like a test with
// _data added supplies its rows. Apart from the error text test, the tests build their own
// WindowFixture and form, so that settings left by one do not decide another.
class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void buttonsFollowTheDesign_data();
    void buttonsFollowTheDesign();
    void tabOrderRunsThroughButtonsThenTextBox();
    void textBoxHoldsTheTenLines();
    void withoutSettingsFileDefaultsApply();
    void settingsFileSetsGeometryColoursAndArea();
    void windowSizesBelowTheSmallestAreRaised_data();
    void windowSizesBelowTheSmallestAreRaised();
    void drawingAreaSizesAtTheLimits_data();
    void drawingAreaSizesAtTheLimits();
    void clearWhitensTheWholeSurface_data();
    void clearWhitensTheWholeSurface();
    void focusStartsOnLinkButtonAndIsNotTakenBack();
    void keysOnTheFocusedButton_data();
    void keysOnTheFocusedButton();
    void heldKeyClicksOncePerPress_data();
    void heldKeyClicksOncePerPress();
    void windowShowsThePackagedIcon();
    void bothClosePathsWriteTheSettingsAndEnd_data();
    void bothClosePathsWriteTheSettingsAndEnd();
    void closedMaximizedOrMinimizedWritesTheNormalGeometry_data();
    void closedMaximizedOrMinimizedWritesTheNormalGeometry();
    void assistiveTechnologyHearsWhatEachPartIs();
    void closeDuringPumpingHandlerEndsOnlyAfterIt();
    void unreadableSettingsFileOpensBareWindow_data();
    void unreadableSettingsFileOpensBareWindow();
    void unwritableSettingsFileKeepsWindowOpen();
    void errorBoxTextEndsWithOneFullStop_data();
    void errorBoxTextEndsWithOneFullStop();
};

// The first column is the name the button is looked up by, the last is the text it shows. The two
// are independent: Button6 shows "Button6-fast" and Button7 shows "Button6-slow".
void TestWindow::buttonsFollowTheDesign_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Quit") << "buQuit" << QRect(440, 16, 85, 25) << "Quit";
    QTest::newRow("link") << "buOnlineLink" << QRect(440, 48, 115, 25) << "Prep Paste URL";
    QTest::newRow("shapes") << "buSomeShapes" << QRect(432, 144, 131, 25) << "Do Some Shapes";
    QTest::newRow("1") << "Button1" << QRect(336, 80, 85, 25) << "Button1";
    QTest::newRow("2") << "Button2" << QRect(336, 112, 85, 25) << "Button2";
    QTest::newRow("3") << "Button3" << QRect(336, 144, 85, 25) << "Button3";
    QTest::newRow("4") << "Button4" << QRect(336, 176, 85, 25) << "Button4";
    QTest::newRow("5") << "Button5" << QRect(336, 208, 85, 25) << "Button5";
    QTest::newRow("6") << "Button6" << QRect(336, 240, 85, 25) << "Button6-fast";
    QTest::newRow("7") << "Button7" << QRect(336, 272, 85, 25) << "Button6-slow";
    QTest::newRow("8") << "Button8" << QRect(432, 176, 128, 25) << "Clear Drawing Area";
}

void TestWindow::buttonsFollowTheDesign() {
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    QFETCH(QString, caption);
    WindowFixture fixture;
    TButton& button = buttonNamed(fixture.create(true), name.toStdString());
    QCOMPARE(boundsOf(button), bounds);
    QCOMPARE(QString::fromStdString(button.Caption()), caption);
    QVERIFY(button.Enabled());
    // As it is drawn: the caption's letters inside its edges, and not greyed until disabled.
    QWidget& widget = *WidgetOf(button);
    const QImage enabled = shownPixels(widget);
    QVERIFY2(inkIn(enabled, widget.rect().adjusted(3, 3, -3, -3)).pixels >= 5, "no caption drawn");
    button.SetEnabled(false);
    QVERIFY2(shownPixels(widget) != enabled, "it looks the same disabled");
}

void TestWindow::tabOrderRunsThroughButtonsThenTextBox() {
    WindowFixture fixture;
    TQMW260f1& f = fixture.create(true);
    // This is the complete expected order, eleven buttons and then the text box. Adding a control
    // that takes the focus to the form means adding it here, since the walk below passes over
    // widgets it does not find in this list.
    const std::vector<QWidget*> expected = {
        WidgetOf(f.buQuit),  WidgetOf(f.buOnlineLink), WidgetOf(f.buSomeShapes), WidgetOf(f.Button1),
        WidgetOf(f.Button2), WidgetOf(f.Button3),      WidgetOf(f.Button4),      WidgetOf(f.Button5),
        WidgetOf(f.Button6), WidgetOf(f.Button7),      WidgetOf(f.Button8),      WidgetOf(f.Memo1)};
    std::vector<QWidget*> chain;
    QWidget* w = WidgetOf(f.buQuit);
    do {
        // Qt's focus chain is a ring that also holds widgets the Tab key never stops at, such as
        // the window itself, so only the expected ones are collected.
        if (std::find(expected.begin(), expected.end(), w) != expected.end()) chain.push_back(w);
        // The walk normally ends on coming back to buQuit. Should the ring pass through expected
        // widgets without reaching buQuit again, it stops at 24 entries, twice the twelve
        // expected, and the comparison fails instead of the test hanging.
        w = w->nextInFocusChain();
    } while (w != WidgetOf(f.buQuit) && chain.size() < 2 * expected.size());
    QVERIFY(chain == expected);
    // The walk ignores the image, as it is not in the expected list, so that it stays out of the
    // tab order has to be checked by itself.
    QCOMPARE(WidgetOf(f.Image1)->focusPolicy(), Qt::NoFocus);
}

void TestWindow::textBoxHoldsTheTenLines() {
    WindowFixture fixture;
    TQMW260f1& f = fixture.create(true);
    const std::vector<std::string> expected = {
        "Click \"Button6-fast\" several times rapidly",
        "and it will show you something I'd never",
        "realized: The \"restart\" of the procedure",
        "\"interrupts\" (not in the narrow sense) the",
        "original procedure's execution. 's \"waiting to",
        "be removed\" shapes stay on the screen until",
        "the newly invoked instance of the procedure",
        "completes. Only then does the earlier ",
        "procedure resume, eventually leading to all",
        "shapes being erased. How cool!",
    };
    QVERIFY(f.Memo1.Lines() == expected);
    QCOMPARE(boundsOf(f.Memo1), QRect(8, 256, 311, 167));
    const QString unseen = lineNotShown(*static_cast<const QPlainTextEdit*>(WidgetOf(f.Memo1)));
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen));
}

void TestWindow::withoutSettingsFileDefaultsApply() {
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    QVERIFY(boxes.shown.empty());
    QCOMPARE(Application.Title, std::string("QMW260"));
    QCOMPARE(f.Caption(), std::string("QMW260- Demo of Lazarus Graphics. Vers 28 Oct 17b"));
    QCOMPARE(QRect(f.Left(), f.Top(), f.Width(), f.Height()), QRect(20, 20, 580, 436));
    QCOMPARE(boundsOf(f.Image1), QRect(8, 40, 300, 200));
    QVERIFY(f.Image1.Picture() != nullptr);
    COMPARE_SURFACES(*f.Image1.Picture(), *filledBitmap(300, 200, 0xFFFFFF));
    const std::vector<TGraphicsColor> colours = {f.clBkg,  f.clPnt0,  f.clPnt1, f.clPnt2,
                                                 f.clLine0, f.clLine1, f.clLine2};
    // In the order of the list above, from clBkg to clLine2. 16777215 is 0xFFFFFF, the white the
    // surface is filled with.
    const std::vector<TGraphicsColor> defaults = {16777215, 805375,   30386,   45699,
                                                  16714804, 16714958, 16746508};
    QVERIFY(colours == defaults);
    // These two hold colours that are also defaults: 0xFF0CCE is 16714958, the value of clLine1,
    // and the text "$FF880C" is 16746508 in hexadecimal, the value of clLine2.
    QCOMPARE(f.clTmp, TGraphicsColor{0xFF0CCE});
    QCOMPARE(f.sTmp, std::string("$FF880C"));
    QVERIFY(!fixture.readIni().size());  // Reading never creates the file.
}

void TestWindow::settingsFileSetsGeometryColoursAndArea() {
    WindowFixture fixture;
    // The three points give the same number, 255, in the three accepted notations: $0000FF, 255
    // and 0xFF. The lower-case "point0" next to "Point1" shows that the case of a key does not
    // matter. Line0 is left out so that its default can be seen to survive beside keys that are
    // set.
    fixture.writeIni(
        "[DrawingArea]\r\nWidth=400\r\nHeight=100\r\n"
        "[WindowPosnAndSize]\r\nWidth=600\r\nHeight=450\r\nLeft=100\r\nTop=50\r\n"
        "[colors]\r\npoint0=$0000FF\r\nPoint1=255\r\nPoint2=0xFF\r\nLine2=1\r\nLine3=7\r\n"
        "BackGroundOfGraph=0\r\n");
    TQMW260f1& f = fixture.create();
    QCOMPARE(QRect(f.Left(), f.Top(), f.Width(), f.Height()), QRect(100, 50, 600, 450));
    QCOMPARE(boundsOf(f.Image1), QRect(8, 40, 400, 100));
    COMPARE_SURFACES(*f.Image1.Picture(), *filledBitmap(400, 100, 0xFFFFFF));
    QCOMPARE(f.clPnt0, TGraphicsColor{0x0000FF});
    QCOMPARE(f.clPnt1, TGraphicsColor{0x0000FF});
    QCOMPARE(f.clPnt2, TGraphicsColor{0x0000FF});
    QCOMPARE(f.clLine2, TGraphicsColor{7});  // "Line3" fills it; "Line2" means nothing.
    QCOMPARE(f.clLine0, TGraphicsColor{16714804});
    QCOMPARE(f.clBkg, TGraphicsColor{0});
}

void TestWindow::windowSizesBelowTheSmallestAreRaised_data() {
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("shown");
    // The smallest int would overflow if it were negated or had something subtracted from it, so
    // this row shows that raising the size copes with the far end of the range.
    const int least = std::numeric_limits<int>::min();
    QTest::newRow("zero") << QPoint(20, 20) << 0 << 0 << QSize(120, 1);
    QTest::newRow("negative") << QPoint(20, 20) << -5 << -1 << QSize(120, 1);
    QTest::newRow("least integers, off-screen")
        << QPoint(-300, 5000) << least << least << QSize(120, 1);
    // Width and height are raised separately: 119 becomes 120 while the height of 300 is kept. The
    // next row, 120 by 1, is the smallest size that passes unchanged.
    QTest::newRow("below the width only") << QPoint(0, 0) << 119 << 300 << QSize(120, 300);
    QTest::newRow("smallest") << QPoint(100, 50) << 120 << 1 << QSize(120, 1);
    QTest::newRow("ordinary") << QPoint(100, 50) << 600 << 450 << QSize(600, 450);
    QTest::newRow("far off-screen") << QPoint(-100000, 100000) << 0 << 436 << QSize(120, 436);
}

// The window stays visible whatever size the file gives: too small a size becomes the smallest
// client area, and the window's place stays as given. Closing writes back what it has.
void TestWindow::windowSizesBelowTheSmallestAreRaised() {
    QFETCH(QPoint, place);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, shown);
    WindowFixture fixture;
    fixture.writeIni(bytes(geometrySection(width, height, place.x(), place.y())));
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create(true);
    // The size is read twice, from the form and from the Qt widget behind it, because the form
    // could report the raised size while the widget kept another.
    QCOMPARE(QSize(f.Width(), f.Height()), shown);
    QCOMPARE(WidgetOf(f)->size(), shown);
    QCOMPARE(QPoint(f.Left(), f.Top()), place);
    click(f.buQuit);
    // The file now holds the raised size, not the one it was given: a width of 0 comes back as
    // 120. Left and Top are written as they were read, even when far off the screen.
    QCOMPARE(fixture.readIni(),
             bytes(writtenByClose(shown.width(), shown.height(), place.x(), place.y())));
    QVERIFY(boxes.shown.empty());
}

void TestWindow::drawingAreaSizesAtTheLimits_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<bool>("fails");
    // A side below zero counts as zero, so -5 by 100 gives a surface of 0 by 100. The limit
    // applies to a side and includes 8192, while 8193 fails even with a height of 1. In the
    // failing rows QSize() only fills the column, as the test returns before using it.
    QTest::newRow("zero") << 0 << 0 << QSize(0, 0) << false;
    QTest::newRow("negative width") << -5 << 100 << QSize(0, 100) << false;
    QTest::newRow("largest") << 8192 << 1 << QSize(8192, 1) << false;
    QTest::newRow("too wide") << 8193 << 1 << QSize() << true;
    // The product of these sides, 10,000,000,000, does not fit in 32 bits, so a check made on a
    // 32-bit area could let such sizes through.
    QTest::newRow("far too large") << 100000 << 100000 << QSize() << true;
    QTest::newRow("largest integer") << 2147483647 << 2147483647 << QSize() << true;
}

void TestWindow::drawingAreaSizesAtTheLimits() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, surface);
    QFETCH(bool, fails);
    WindowFixture fixture;
    fixture.writeIni("[DrawingArea]\nWidth=" + QByteArray::number(width) +
                     "\nHeight=" + QByteArray::number(height) + "\n");
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    // A size that is too large does not stop the form from being created: one error box is shown,
    // there is no picture, and the image control keeps bounds of 130 by 90, the same as when the
    // settings file cannot be read at all.
    if (fails) {
        QCOMPARE(boxes.errors().size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(boxes.errors()[0]).contains("at most 8192"),
                 boxes.errors()[0].c_str());
        QVERIFY(f.Image1.Picture() == nullptr);
        QCOMPARE(boundsOf(f.Image1), QRect(8, 40, 130, 90));
        // There is no picture in this case, and the checks below dereference it.
        return;
    }
    QVERIFY(boxes.shown.empty());
    QCOMPARE(QSize(f.Image1.Picture()->Width(), f.Image1.Picture()->Height()), surface);
    QCOMPARE(boundsOf(f.Image1).size(), surface);
    f.Button8Click();  // Drawing on an empty surface is harmless.
    f.Button1Click();
}

void TestWindow::clearWhitensTheWholeSurface_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QSize>("area");
    QTest::newRow("300 x 200") << QByteArray() << QSize(300, 200);
    // Taller than wide, so that a width taken for the height shows.
    QTest::newRow("100 x 300") << QByteArray("[DrawingArea]\nWidth=100\nHeight=300\n")
                               << QSize(100, 300);
}

// The new surface is white, and after any drawing "Clear Drawing Area" makes it white again.
void TestWindow::clearWhitensTheWholeSurface() {
    QFETCH(QByteArray, ini);
    QFETCH(QSize, area);
    WindowFixture fixture;
    // The first row writes an empty text, which must give the default area of 300 by 200 just as a
    // missing file does.
    fixture.writeIni(ini);
    TQMW260f1& f = fixture.create();
    const auto white = filledBitmap(area.width(), area.height(), 0xFFFFFF);
    COMPARE_SURFACES(*f.Image1.Picture(), *white);
    TCanvas& canvas = f.Image1.Canvas();
    // The drawing leaves a coloured brush and an XOR pen behind on purpose. A clear that painted
    // with the state it found would fill with 0x123456 or combine with the old pixels instead of
    // making them white.
    canvas.Brush.Color = 0x123456;
    // On the surface 100 wide this rectangle reaches past the right edge, so that row also covers
    // drawing that has to be cut off at the border.
    canvas.FillRect(Rect(10, 10, 200, 150));
    canvas.Pen.Mode = pmXor;
    canvas.Pen.Color = 0x00FF00;
    canvas.MoveTo(0, 0);
    canvas.LineTo(area.width(), area.height());
    click(f.Button8);
    COMPARE_SURFACES(*f.Image1.Picture(), *white);
    QCOMPARE(canvas.Pen.Mode, pmXor);  // The pen is left as it was.
    QCOMPARE(canvas.Pen.Color, TGraphicsColor{0x00FF00});
    // Unlike the pen, the brush is not put back: after a clear it is white, and code that fills
    // afterwards has to set its own colour.
    QCOMPARE(canvas.Brush.Color, TGraphicsColor{0xFFFFFF});
}

void TestWindow::focusStartsOnLinkButtonAndIsNotTakenBack() {
    WindowFixture fixture;
    TQMW260f1& f = fixture.create(true);
    QTRY_VERIFY(f.buOnlineLink.Focused());

    click(f.Button3);
    f.Button3.SetFocus();
    QTRY_VERIFY(f.Button3.Focused());
    // Activating another window and then the form again makes the form active a second time. The
    // step that first puts the focus on buOnlineLink must not run again then, or the user would
    // lose their place at every switch between windows.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    WidgetOf(f)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(WidgetOf(f)));
    QVERIFY(f.Button3.Focused());
}

// Keys and modifiers travel as int and are cast back in the test. Qt tells the main Return key
// from the keypad's Enter, so both have a row. Ctrl+Return shows that a modifier keeps the key
// from clicking.
void TestWindow::keysOnTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
}

// Keys go where the keyboard focus is, as the user's do.
void TestWindow::keysOnTheFocusedButton() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    WindowFixture fixture;
    TQMW260f1& f = fixture.create(true);
    int clicked = 0;
    focusButton3CountingClicks(f, clicked);
    if (QTest::currentTestFailed()) return;
    // With a null widget Qt Test itself picks the receiver, the widget that has the focus, so the
    // test also fails if the focus is not really on Button3.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked, clicks);
    QVERIFY(f.Button3.Focused());
}

void TestWindow::heldKeyClicksOncePerPress_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("releasesBetween");
    // The loop below makes two rows of each key, one for either way of repeating, which gives six
    // rows. The text is what the key event carries as its typed character.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    } keys[] = {{"Space", Qt::Key_Space, Qt::NoModifier, " "},
                {"Return", Qt::Key_Return, Qt::NoModifier, "\r"},
                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r"}};
    // X11 repeats a held key as a release and a press, both marked as repeats; Windows and
    // Wayland repeat the press alone.
    for (const auto& k : keys) {
        QTest::addRow("%s, repeated as release and press", k.name)
            << int(k.key) << int(k.modifiers) << k.text << true;
        QTest::addRow("%s, repeated as press", k.name)
            << int(k.key) << int(k.modifiers) << k.text << false;
    }
}

// A key held down on a button clicks it once, as a push button does on every system, however
// long the key repeats (longer than a button's own repeat delay).
void TestWindow::heldKeyClicksOncePerPress() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, releasesBetween);
    WindowFixture fixture;
    TQMW260f1& f = fixture.create(true);
    int clicked = 0;
    focusButton3CountingClicks(f, clicked);
    if (QTest::currentTestFailed()) return;
    // The events are sent to the native window rather than to the button, so they take the usual
    // way to the focused widget. simulateEvent is used because its last argument marks an event as
    // a repeat, which keyClick cannot do.
    QWindow* window = WidgetOf(f)->windowHandle();
    const auto mods = Qt::KeyboardModifiers(modifiers);
    QTest::simulateEvent(window, true, key, mods, text, false);
    // Fifteen turns of 30 ms hold the key for at least 450 ms, longer than the 300 ms after which
    // a Qt button starts repeating by default.
    for (int i = 0; i < 15; ++i) {
        QTest::qWait(30);  // a usual rate of repeats
        if (releasesBetween) QTest::simulateEvent(window, false, key, mods, text, true);
        QTest::simulateEvent(window, true, key, mods, text, true);
        // Either 0 or 1 is accepted while the key is down, as a button may click on the press or
        // on the release. That exactly one click came is checked after the real release below.
        QVERIFY2(clicked <= 1, qPrintable(QString("%1 clicks while held").arg(clicked)));
    }
    QTest::simulateEvent(window, false, key, mods, text, false);
    QCOMPARE(clicked, 1);
}

// The icon comes once the window's first frame is out, so it is waited for.
void TestWindow::windowShowsThePackagedIcon() {
    WindowFixture fixture;
    const QWidget* window = WidgetOf(fixture.create(true));
    constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;  // as icons keep it
    QList<QSize> expected;
    for (int size : {16, 32, 48, 64, 128, 256}) expected << QSize(size, size);
    // The lists are compared in order, so the sizes must come smallest first. Until the icon is
    // set the list differs, and the macro keeps processing events and trying again.
    QTRY_COMPARE(window->windowIcon().availableSizes(), expected);
    const QIcon icon = window->windowIcon();
    for (const QSize& size : expected) {
        // A single arg() call fills both places marked %1, so size 16 looks for the file in the
        // folder 16x16.
        const QString file =
            QStringLiteral(QMW260_PACKAGING_DIR "/icons/hicolor/%1x%1/com.example.QMW260.png")
                .arg(size.width());
        // Images of different formats do not compare equal, so both sides are converted to the
        // same one. A file that cannot be loaded stays a null image through the conversion, which
        // the next line reports with its path.
        const QImage packaged = QImage(file).convertToFormat(kFormat);
        QVERIFY2(!packaged.isNull(), qPrintable(file));
        QCOMPARE(icon.pixmap(size).toImage().convertToFormat(kFormat), packaged);
    }
}

void TestWindow::bothClosePathsWriteTheSettingsAndEnd_data() {
    QTest::addColumn<bool>("byQuitButton");
    QTest::newRow("Quit button") << true;
    QTest::newRow("close box") << false;
}

void TestWindow::bothClosePathsWriteTheSettingsAndEnd() {
    QFETCH(bool, byQuitButton);
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create(true);
    QVERIFY(!Application.Terminated());
    if (byQuitButton)
        click(f.buQuit);
    else
        WidgetOf(f)->close();
    QVERIFY(boxes.shown.empty());
    QVERIFY(Application.Terminated());
    // No settings file existed before, so both ways of closing must produce exactly the file of a
    // first run, byte for byte.
    QCOMPARE(fixture.readIni(), bytes(kFileAfterFirstRun));
    QVERIFY(WidgetOf(f)->isVisible());  // Nothing is hidden before the program ends.
}

void TestWindow::closedMaximizedOrMinimizedWritesTheNormalGeometry_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("maximized") << int(Qt::WindowMaximized);
    QTest::newRow("minimized") << int(Qt::WindowMinimized);
    QTest::newRow("full screen") << int(Qt::WindowFullScreen);
}

// The place and size the window comes back to, as on Windows; not the whole screen.
void TestWindow::closedMaximizedOrMinimizedWritesTheNormalGeometry() {
    QFETCH(int, state);
    WindowFixture fixture;
    fixture.writeIni(bytes(geometrySection(600, 450, 100, 50)));
    TQMW260f1& f = fixture.create(true);
    WidgetOf(f)->setWindowState(Qt::WindowState(state));
    QTRY_VERIFY(WidgetOf(f)->windowState() & Qt::WindowState(state));
    // The state flag can change before the new size arrives. Waiting until the width is no longer
    // 600 makes sure the window is closed while its current size differs from the one to be
    // written. A minimized window may keep its width, so it is not waited for.
    if (state != Qt::WindowMinimized) QTRY_VERIFY(WidgetOf(f)->width() != 600);
    click(f.buQuit);
    QCOMPARE(fixture.readIni(), bytes(writtenByClose(600, 450, 100, 50)));
}

void TestWindow::assistiveTechnologyHearsWhatEachPartIs() {
    WindowFixture fixture;
    TQMW260f1& f = fixture.create(true);
    struct Part {
        QWidget* widget;
        QAccessible::Role role;
        QString name;
        QString description;
    };
    // An empty description is an expectation too: only the drawing area has one, and its numbers
    // are the default size of the surface.
    const Part parts[] = {
        {WidgetOf(f), QAccessible::Window, QString::fromStdString(f.Caption()), ""},
        {WidgetOf(f.Image1), QAccessible::Graphic, "Drawing area", "300 x 200 pixels"},
        {WidgetOf(f.Memo1), QAccessible::EditableText, "Explanation", ""},
        {WidgetOf(f.Button8), QAccessible::Button, "Clear Drawing Area", ""},
    };
    for (const Part& part : parts) {
        // The interface belongs to Qt's accessibility cache, so the test does not delete it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(part.widget);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), part.role);
        QCOMPARE(accessible->text(QAccessible::Name), part.name);
        QCOMPARE(accessible->text(QAccessible::Description), part.description);
    }
}

// A handler that processes events, as the animation and a modal box do, with close requests
// arriving meanwhile. A request to end the event loop made before the handler is done would
// also end the loop the handler runs, cutting it short.
void TestWindow::closeDuringPumpingHandlerEndsOnlyAfterIt() {
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create(true);
    std::vector<QByteArray> fileAfterEachClose;
    bool loopRanPastHandler = false;
    int handlersLoopStatus = 0;

    // The handler runs inside the outer event loop and starts a loop of its own, during which the
    // first close arrives. It then edits the file and lets a second close arrive through
    // ProcessMessages, recording the file after each close.
    f.Button1.OnClick = [&] {
        QTimer::singleShot(0, [&] { f.Close(); });
        QEventLoop handlersLoop;
        // The exit code 7 is the evidence. QCoreApplication::exit ends the nested loops as well,
        // so a quit made during the close would end this loop early with the code of the quit, 0,
        // and not with 7 after 200 ms.
        QTimer::singleShot(200, &handlersLoop, [&] { handlersLoop.exit(7); });
        handlersLoopStatus = handlersLoop.exec();
        fileAfterEachClose.push_back(fixture.readIni());
        QVERIFY(Application.Terminated());
        QVERIFY(WidgetOf(f)->isVisible());
        fixture.writeIni("[Extra]\r\nKept=1\r\n");  // A hand edit while the program runs.
        QTimer::singleShot(0, [&] { WidgetOf(f)->close(); });
        for (int i = 0; i < 20; ++i) Application.ProcessMessages();
        fileAfterEachClose.push_back(fixture.readIni());
        // The application still counts one handler as running, even after the nested loop and the
        // pumping. Once the outer loop has ended the depth must be back at 0.
        QCOMPARE(Application.HandlerDepth(), 1);
    };
    // The click is queued so that it happens once exec() below is running; only then is there an
    // outer loop for a close to end.
    QTimer::singleShot(0, [&] { click(f.Button1); });
    // This ends the run after ten seconds if the outer loop goes on after the handler is done, so
    // that the test fails with status 1 instead of hanging.
    QTimer::singleShot(10000, [&] { loopRanPastHandler = true; QCoreApplication::exit(1); });
    const int status = QCoreApplication::exec();

    QCOMPARE(status, 0);
    QVERIFY(!loopRanPastHandler);
    QCOMPARE(handlersLoopStatus, 7);
    QCOMPARE(Application.HandlerDepth(), 0);
    QCOMPARE(fileAfterEachClose.size(), std::size_t{2});
    QCOMPARE(fileAfterEachClose[0], bytes(kFileAfterFirstRun));
    // The second close writes again although the program is already ending, and it merges: the
    // section added by hand stays first, followed by an empty line and the program's own sections.
    QCOMPARE(fileAfterEachClose[1], bytes("[Extra]\r\nKept=1\r\n\r\n" + kFileAfterFirstRun));
    QVERIFY(boxes.shown.empty());
}

void TestWindow::unreadableSettingsFileOpensBareWindow_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << "directory";
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a plain
    // read of the settings would hang here rather than fail.
    QTest::newRow("FIFO") << "fifo";
}

void TestWindow::unreadableSettingsFileOpensBareWindow() {
    QFETCH(QString, kind);
    WindowFixture fixture;
    const QByteArray path = QFile::encodeName(fixture.iniPath());
    if (kind == "directory")
        QVERIFY(QDir().mkdir(fixture.iniPath()));
    else
        QCOMPARE(mkfifo(path.constData(), 0600), 0);
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create(true);

    QCOMPARE(boxes.errors(), std::vector<std::string>{ErrorBoxText(
                                 "Unable to open file \"QMW260ini.txt\"")});
    QCOMPARE(boxes.shown[0].caption, std::string("QMW260"));
    QCOMPARE(f.Caption(), std::string("QMW260- Demo of Lazarus Graphics. Vers 28 Oct 17b"));
    QCOMPARE(QRect(f.Left(), f.Top(), f.Width(), f.Height()), QRect(512, 111, 574, 436));
    QVERIFY(f.Image1.Picture() == nullptr);
    QCOMPARE(boundsOf(f.Image1), QRect(8, 40, 130, 90));
    // Where the drawing area would be, the window shows its bare background.
    const QImage bare = shownPixels(*WidgetOf(f.Image1));
    QImage background(bare.size(), bare.format());
    background.fill(WidgetOf(f)->palette().color(QPalette::Window));
    QVERIFY2(bare == background, "the place of the drawing area shows something else");

    click(f.Button8);
    QCOMPARE(boxes.errors().back(), ErrorBoxText("Object reference is Nil"));
}

void TestWindow::unwritableSettingsFileKeepsWindowOpen() {
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create(true);
    // The hook is asked at the steps of writing the file, and the error number it returns makes
    // the step fail. It stays set until replaced, so it is removed right after the click, before
    // any check that could return early and leave it to the next test.
    SetFileStoreFaultHook([](FileStoreStep) { return ENOSPC; });  // A full disk.
    click(f.buQuit);
    SetFileStoreFaultHook({});
    QCOMPARE(boxes.errors(), std::vector<std::string>{ErrorBoxText(
                                 "Unable to create file \"QMW260ini.txt\"")});
    // A failed write cancels the close: the program is not ending, the window is still shown and
    // there is no half-written settings file.
    QVERIFY(!Application.Terminated());
    QVERIFY(WidgetOf(f)->isVisible());
    QCOMPARE(fixture.readIni(), QByteArray());

    click(f.buQuit);  // The user can close again once the file can be written.
    QVERIFY(Application.Terminated());
    QCOMPARE(fixture.readIni(), bytes(kFileAfterFirstRun));
}

// A stop is added only where the message does not end with one already, so "Done." stays as it is
// and an empty message becomes a lone stop.
void TestWindow::errorBoxTextEndsWithOneFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("no stop") << "Range check error" << "Range check error.";
    QTest::newRow("stop") << "Done." << "Done.";
    QTest::newRow("empty") << "" << ".";
}

void TestWindow::errorBoxTextEndsWithOneFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, firstLine);
    // Other tests build their expected texts with ErrorBoxText itself, so the wording after the
    // first line is spelled out here, where a change to it will show.
    QCOMPARE(QString::fromStdString(ErrorBoxText(message.toStdString())),
             firstLine +
                 "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");
}

// The class is declared in a .cpp file, so its moc output has to be included after it, or the
// build lacks the code behind Q_OBJECT.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
