// "Prep Paste URL": the address alone on the clipboard, as text, and the message that says so.
#include "support/window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

using namespace platform;

namespace {

// The same build setting that the window is compiled with.
const QString kAddress = QStringLiteral(QMW260_ONLINE_URL);

// Something in several formats, none of them the address.
void fillClipboardWithOtherThings() {
    auto* data = new QMimeData;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    data->setImageData(image);
    data->setHtml("<b>old</b>");
    data->setText("old text");
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void checkClipboardHoldsOnlyTheAddress() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A failed check returns from this function, so the lines below never read through a null
    // pointer.
    QVERIFY(data != nullptr);
    // The whole list is compared, so an image or HTML format left from the earlier contents fails
    // the check even when the text is right.
    QCOMPARE(data->formats(), QStringList{"text/plain"});
    QCOMPARE(data->text(), kAddress);
}

}  // namespace

class TestLink : public QObject {
    Q_OBJECT

private slots:
    void addressIsAnHttpAddress();
    void clickPutsOnlyTheAddressOnTheClipboard_data();
    void clickPutsOnlyTheAddressOnTheClipboard();
    void spaceRightAfterStartRunsTheCommand();
};

void TestLink::addressIsAnHttpAddress() { QVERIFY(kAddress.startsWith("http://")); }

void TestLink::clickPutsOnlyTheAddressOnTheClipboard_data() {
    // The column name must match the one QFETCH reads in the test of the same name without
    // "_data", which runs once for each row.
    QTest::addColumn<bool>("clipboardHeldOtherThings");
    QTest::newRow("image, HTML and text before") << true;
    QTest::newRow("empty before") << false;
}

void TestLink::clickPutsOnlyTheAddressOnTheClipboard() {
    QFETCH(bool, clipboardHeldOtherThings);
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    if (clipboardHeldOtherThings)
        fillClipboardWithOtherThings();
    else
        QGuiApplication::clipboard()->clear();
    // Taken before the click, so that the last comparison shows the command left the drawing as it
    // was.
    const auto before = copyOf(*f.Image1.Picture());

    click(f.buOnlineLink);
    checkClipboardHoldsOnlyTheAddress();
    QCOMPARE(boxes.messages(), std::vector<std::string>{kLinkMessage});
    QCOMPARE(boxes.shown[0].caption, std::string("QMW260"));
    COMPARE_SURFACES(*f.Image1.Picture(), *before);
}

void TestLink::spaceRightAfterStartRunsTheCommand() {
    WindowFixture fixture;
    DialogRecorder boxes;
    fillClipboardWithOtherThings();
    TQMW260f1& f = fixture.create(true);
    // Focus may arrive only after some events, so this keeps the event loop running until it does
    // or the wait times out.
    QTRY_VERIFY(f.buOnlineLink.Focused());
    // No box has appeared by now, so the message checked at the end comes from the key press.
    QVERIFY(boxes.shown.empty());

    // The key goes to whichever widget has the focus, not to the button by name. A push button
    // clicks when Space is released, and keyClick sends both press and release.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    checkClipboardHoldsOnlyTheAddress();
    QCOMPARE(boxes.messages(), std::vector<std::string>{kLinkMessage});
}

QTEST_MAIN(TestLink)
#include "test_link.moc"
