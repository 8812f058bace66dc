// The window on Wayland, where the window system neither places windows nor tells where they
// are: closing writes back the Left and Top that were read at creation, never a made-up place,
// and the Width and Height the window has. Runs under a headless weston (run_on_weston.sh).
#include "support/window_fixture.h"

#include "platform/backend.h"

#include <QGuiApplication>
#include <QTimer>

using namespace platform;

class TestWayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void closingKeepsThePlaceReadAtCreation_data();
    void closingKeepsThePlaceReadAtCreation();
};

void TestWayland::initTestCase() {
    QVERIFY2(QGuiApplication::platformName().startsWith(QLatin1String("wayland")),
             qPrintable("running on " + QGuiApplication::platformName() + ", not on Wayland"));
}

void TestWayland::closingKeepsThePlaceReadAtCreation_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("byQuitButton");
    QTest::addColumn<QByteArray>("written");
    const QByteArray colours = bytes("\r\n" + coloursSection());
    const QByteArray placed = bytes(geometrySection(600, 450, 300, 200));
    QTest::newRow("placed, Quit") << placed << QSize(600, 450) << true << placed + colours;
    QTest::newRow("placed, close box") << placed << QSize(600, 450) << false << placed + colours;
    QTest::newRow("off-screen")
        << QByteArray("[WindowPosnAndSize]\r\nLeft=-5000\r\nTop=9000\r\n") << QSize(580, 436)
        << true
        << "[WindowPosnAndSize]\r\nLeft=-5000\r\nTop=9000\r\nWidth=580\r\nHeight=436\r\n" +
               colours;
    QTest::newRow("too small: the smallest client area")
        << bytes(geometrySection(0, -1, 300, 200)) << QSize(120, 1) << true
        << bytes(writtenByClose(120, 1, 300, 200));
    QTest::newRow("no file: the defaults")
        << QByteArray() << QSize(580, 436) << true << bytes(kFileAfterFirstRun);
}

// The size written is the one the window has when it closes, which the compositor left as
// the file gave it.
void TestWayland::closingKeepsThePlaceReadAtCreation() {
    QFETCH(QByteArray, settings);
    QFETCH(QSize, size);
    QFETCH(bool, byQuitButton);
    QFETCH(QByteArray, written);
    WindowFixture fixture;
    if (!settings.isEmpty()) fixture.writeIni(settings);
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    f.Show();
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(f)));

    if (byQuitButton)
        click(f.buQuit);
    else
        WidgetOf(f)->close();
    QVERIFY(Application.Terminated());
    QCOMPARE(WidgetOf(f)->size(), size);
    QCOMPARE(fixture.readIni(), written);
    QVERIFY(!f.Peer().KnowsPosition());
    QVERIFY(boxes.shown.empty());
}

QTEST_MAIN(TestWayland)
#include "test_wayland.moc"
