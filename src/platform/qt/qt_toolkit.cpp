// The Qt Widgets backend: the application object and its event loop, the window, push buttons,
// the image control, the text box, message boxes and the clipboard.
#include "platform/backend.h"
#include "platform/qt/qt_display.h"
#include "platform/qt/qt_session.h"
#include "platform/qt/qt_widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDirIterator>
#include <QFont>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::qt {
namespace {

QString toQt(const std::string& text) { return QString::fromStdString(text); }

// The part every control shares: one widget, owned by the peer, inside the window.
template <typename Peer, typename Widget>
class WidgetPeer : public Peer, public HasWidget {
public:
    explicit WidgetPeer(Widget* widget) : widget_(widget) {}
    ~WidgetPeer() override { delete widget_; }
    WidgetPeer(const WidgetPeer&) = delete;
    WidgetPeer& operator=(const WidgetPeer&) = delete;

    QWidget* widget() const override { return widget_; }

    void SetBounds(const TBounds& b) override {
        widget_->setGeometry(b.Left, b.Top, std::max(b.Width, 0), std::max(b.Height, 0));
    }
    TBounds Bounds() const override {
        const QRect r = widget_->geometry();
        return TBounds{r.x(), r.y(), r.width(), r.height()};
    }
    void Raise() override { widget_->raise(); }
    void SetAccessibleText(const std::string& name, const std::string& description) override {
        widget_->setAccessibleName(toQt(name));
        widget_->setAccessibleDescription(toQt(description));
    }

protected:
    Widget* widget_;
};

// A push button that Return and keypad Enter click while it has the focus, as Space does (and
// as on Windows); Qt's own only does so in dialogs.
class PushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!event->isAutoRepeat()) click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

class Button final : public WidgetPeer<backend::ButtonPeer, PushButton> {
public:
    Button(QWidget* parent, std::function<void()> clicked)
        : WidgetPeer(new PushButton(parent)) {
        QObject::connect(widget_, &QPushButton::clicked, std::move(clicked));
    }

    void SetCaption(const std::string& caption) override { widget_->setText(toQt(caption)); }
    std::string Caption() const override { return widget_->text().toStdString(); }
    void SetEnabled(bool enabled) override { widget_->setEnabled(enabled); }
    bool Enabled() const override { return widget_->isEnabled(); }
    void SetFocus() override { widget_->setFocus(Qt::OtherFocusReason); }
    bool Focused() const override { return widget_->hasFocus(); }
};

// Paints the bitmap's own pixels, wrapped rather than copied, and the window's background
// where the bitmap does not reach.
class ImageView final : public QWidget {
public:
    explicit ImageView(QWidget* parent) : QWidget(parent) {
        // The picture covers what it shows and the view paints the rest itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    const TBitmap* picture = nullptr;
    uint64_t paintedPixels = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        for (const QRect& r : event->region()) paintedPixels += devicePixelsOf(r);
        QPainter painter(this);
        QRegion uncovered = event->region();
        if (picture != nullptr && picture->Width() > 0 && picture->Height() > 0) {
            const QImage pixels(reinterpret_cast<const uchar*>(picture->ScanLine(0)),
                                picture->Width(), picture->Height(), picture->BytesPerLine(),
                                QImage::Format_RGB32);
            // Rectangle by rectangle: the changes of one step may lie far apart.
            for (const QRect& r : event->region()) {
                const QRect shown = r & pixels.rect();
                if (!shown.isEmpty()) painter.drawImage(shown.topLeft(), pixels, shown);
            }
            uncovered -= pixels.rect();
        }
        for (const QRect& r : uncovered) painter.fillRect(r, palette().window());
    }

private:
    // The device pixels a rectangle of the widget's touches on the screen.
    uint64_t devicePixelsOf(const QRect& r) const {
        const qreal scale = devicePixelRatioF();
        const auto span = [scale](int from, int length) {
            return static_cast<uint64_t>(std::ceil((from + length) * scale) - std::floor(from * scale));
        };
        return span(r.x(), r.width()) * span(r.y(), r.height());
    }
};

class Image final : public WidgetPeer<backend::ImagePeer, ImageView> {
public:
    explicit Image(QWidget* parent) : WidgetPeer(new ImageView(parent)) {}

    void SetPicture(const TBitmap* bitmap) override {
        widget_->picture = bitmap;
        widget_->update();
    }

    void Invalidate(const std::vector<TRect>& changed) override {
        const int margin = marginForDevicePixels();
        QRegion region;
        for (const TRect& r : changed)
            region += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top)
                          .adjusted(-margin, -margin, margin, margin);
        if (!region.isEmpty()) widget_->update(region);
    }

    uint64_t PaintedPixels() const override { return widget_->paintedPixels; }

private:
    // Qt takes a repaint in the widget's pixels and rounds its corner and its size to device
    // pixels apart, so at a fractional scale (1.25, say) it can miss the last device pixel that
    // a changed bitmap pixel covers at either edge, leaving a sliver of the old picture on the
    // screen. One pixel more on every side covers them at any scale above 1; at whole scales
    // the rectangles map exactly and stay as they are.
    int marginForDevicePixels() const {
        const qreal scale = widget_->devicePixelRatioF();
        return scale == std::floor(scale) ? 0 : 1;
    }
};

class Memo final : public WidgetPeer<backend::MemoPeer, QPlainTextEdit> {
public:
    explicit Memo(QWidget* parent) : WidgetPeer(new QPlainTextEdit(parent)) {
        widget_->setTabChangesFocus(true);
        widget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    void SetLines(const std::vector<std::string>& lines) override {
        QStringList text;
        for (const std::string& line : lines) text << toQt(line);
        widget_->setPlainText(text.join(QChar('\n')));
    }

    std::vector<std::string> Lines() const override {
        std::vector<std::string> lines;
        for (const QString& line : widget_->toPlainText().split(QChar('\n')))
            lines.push_back(line.toStdString());
        return lines;
    }
};

// The program's icon at every size built into it, for window managers and task bars to pick
// from. Each file is read as the PNG it is: left to find out, Qt would load every image format
// plugin it has, and libjpeg with them, to ask each whether it knows the file.
const QIcon& programIcon() {
    static const QIcon icon = [] {
        QIcon sizes;
        QDirIterator files(QStringLiteral(":/qmw260/icon"), {QStringLiteral("*.png")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QImageReader reader(files.next(), "png");
            reader.setAutoDetectImageFormat(false);
            sizes.addPixmap(QPixmap::fromImage(reader.read()));
        }
        return sizes;
    }();
    return icon;
}

// The top-level widget; it hands activation, close requests and changes of the text's size to
// the shared layer.
class WindowWidget final : public QWidget {
public:
    explicit WindowWidget(backend::WindowEvents& events) : events_(events) {}

    // Where the frame lies, and how large the client area is, in the normal state: what a
    // minimized or maximized window comes back to.
    TBounds normalGeometry() const {
        if (inNormalState()) return TBounds{x(), y(), width(), height()};
        // Qt keeps the client area's; the frame around it is as it was in the normal state, as
        // a maximized window may lose its borders.
        const QRect client = QWidget::normalGeometry();
        const QPoint frame = client.topLeft() - normalFrameOffset_;
        return TBounds{frame.x(), frame.y(), client.width(), client.height()};
    }

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowActivate:
            noteFrame();  // the frame is known by now, though no move may have told of it
            events_.Activated();
            break;
        case QEvent::ApplicationFontChange:
            events_.ScaleChanged();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            noteFrame();
            break;
        case QEvent::Paint:
            scheduleIcon();
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }

    void closeEvent(QCloseEvent* event) override {
        // The window stays until the application ends; the shared layer decides what a
        // close means.
        event->ignore();
        events_.CloseRequested();
    }

private:
    bool inNormalState() const {
        return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    }
    void noteFrame() {
        if (inNormalState()) normalFrameOffset_ = geometry().topLeft() - pos();
    }
    // The icon is no part of the window's first frame, which need not wait the millisecond or
    // more that reading its images takes: it comes once that frame is out.
    void scheduleIcon() {
        if (iconScheduled_) return;
        iconScheduled_ = true;
        QTimer::singleShot(0, this, [this] { setWindowIcon(programIcon()); });
    }

    backend::WindowEvents& events_;
    QPoint normalFrameOffset_;
    bool iconScheduled_ = false;
};

// What assistive technology (AT-SPI) is told the program's own widgets are: the window a frame
// named by its caption, the image control an image, rather than both a nameless "filler".
QAccessibleInterface* accessibleOf(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<WindowWidget*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    if (auto* image = dynamic_cast<ImageView*>(object))
        return new QAccessibleWidget(image, QAccessible::Graphic);
    return nullptr;
}

// The font the design was made for: the one Qt shows wherever no desktop theme sets one, its
// generic "Sans Serif" at 9 points (12 pixels at 96 dpi, the size of Windows' message font at
// 100 %). Every layout test runs with it, on X11, Wayland and the offscreen platform alike.
QFont designFont() { return QFont(QStringLiteral("Sans Serif"), 9); }

// How much larger than the design's font the text of the controls is, by height and by the
// average width of a letter (as dialog units measure a font), whichever grew more: a wider
// family at the same size needs the room as much as a taller one. Both are measured as the
// window shows them, at its resolution, not at the one a font was first made for (which on
// Wayland is a guess made before the screen is known).
double textScale(const QWidget& window) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF design(designFont(), &window);
    double scale = 0;
    for (const QFont& font : {QApplication::font(), QApplication::font("QPushButton"),
                              QApplication::font("QPlainTextEdit")}) {
        const QFontMetricsF shown(font, &window);
        scale = std::max({scale, shown.height() / design.height(),
                          shown.horizontalAdvance(letters) / design.horizontalAdvance(letters)});
    }
    return scale;
}

class Window final : public backend::WindowPeer, public HasWidget {
public:
    explicit Window(backend::WindowEvents& events) : window_(events) {}

    QWidget* widget() const override { return const_cast<WindowWidget*>(&window_); }

    void SetCaption(const std::string& caption) override { window_.setWindowTitle(toQt(caption)); }
    std::string Caption() const override { return window_.windowTitle().toStdString(); }

    TBounds Geometry() const override { return window_.normalGeometry(); }
    void Move(int32_t left, int32_t top) override { window_.move(left, top); }
    void Resize(int32_t width, int32_t height) override {
        window_.resize(std::max(width, 0), std::max(height, 0));
    }
    bool KnowsPosition() const override {
        return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    }
    void SetMinimumClientSize(int32_t width, int32_t height) override {
        window_.setMinimumSize(std::max(width, 0), std::max(height, 0));
    }

    // Qt scales every window by the device pixel ratio itself: a window unit is a design pixel.
    double ScreenScale() const override { return 1; }
    double TextScale() const override { return textScale(window_); }

    void Show() override {
        window_.show();
        window_.raise();
        window_.activateWindow();
    }
    bool Visible() const override { return window_.isVisible(); }
    void RequestClose() override { window_.close(); }

    void SetTabOrder(const std::vector<backend::ControlPeer*>& order) override {
        for (std::size_t i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(widgetOf(*order[i - 1]), widgetOf(*order[i]));
    }

    std::unique_ptr<backend::ButtonPeer> MakeButton(std::function<void()> clicked) override {
        return std::make_unique<Button>(&window_, std::move(clicked));
    }
    std::unique_ptr<backend::ImagePeer> MakeImage() override {
        return std::make_unique<Image>(&window_);
    }
    std::unique_ptr<backend::MemoPeer> MakeMemo() override {
        return std::make_unique<Memo>(&window_);
    }

private:
    static QWidget* widgetOf(backend::ControlPeer& peer) {
        return dynamic_cast<HasWidget&>(peer).widget();
    }

    WindowWidget window_;
};

class Toolkit final : public backend::Toolkit {
public:
    Toolkit() {
        if (QCoreApplication::instance() == nullptr) makeApplication();  // else a test made its own
        // Once the application exists: a factory installed before it went unused. Qt keeps no
        // factory twice.
        QAccessible::installFactory(accessibleOf);
    }

    std::unique_ptr<backend::WindowPeer> MakeWindow(backend::WindowEvents& events) override {
        return std::make_unique<Window>(events);
    }

    void RunEventLoop() override { QApplication::exec(); }
    void QuitEventLoop() override { QCoreApplication::exit(0); }
    void ProcessPendingEvents() override {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void Post(std::function<void()> task) override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task),
                                  Qt::QueuedConnection);
    }

    TModalResult ShowBox(backend::BoxKind kind, const std::string& caption,
                         const std::string& text, backend::WindowPeer* owner) override {
        const bool error = kind == backend::BoxKind::Error;
        QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, toQt(caption),
                        toQt(text), error ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                        owner != nullptr ? dynamic_cast<HasWidget&>(*owner).widget() : nullptr);
        box.setWindowModality(Qt::ApplicationModal);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        return box.exec() == QMessageBox::Cancel ? mrCancel : mrOk;
    }

    void SetClipboardText(const std::string& text) override {
        // A fresh mime object holding only text replaces every format the clipboard held.
        auto* data = new QMimeData;
        data->setText(toQt(text));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    void ClearClipboard() override { QGuiApplication::clipboard()->clear(); }
    std::string ClipboardText() override {
        return QGuiApplication::clipboard()->text().toStdString();
    }

    // A program that returns from main without the event loop having ended it (a benchmark)
    // gets here as the process ends, after Qt's own statics are gone, which QApplication's
    // destructor would touch: the application is left to the system then.
    ~Toolkit() override {
        if (!exiting()) return;
        static_cast<void>(endRequests_.release());
        static_cast<void>(ownApp_.release());
    }

private:
    static bool& exiting() {
        static bool flag = false;
        return flag;
    }
    static void NoteExit() { exiting() = true; }

    void makeApplication() {
        // The program reads no command line; Qt only gets the program's name.
        static int argc = 1;
        static char name[] = "QMW260";
        static char* argv[] = {name, nullptr};
        ownApp_ = OpenApplication(argc, argv);
        std::atexit(NoteExit);
        // The main window decides when the program ends, not the last window closing.
        QApplication::setQuitOnLastWindowClosed(false);
        // Lets the desktop match the window with the program's desktop entry.
        QGuiApplication::setDesktopFileName(QStringLiteral("com.example.QMW260"));
        endRequests_ = std::make_unique<EndRequests>();
    }

    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<EndRequests> endRequests_;
};

}  // namespace

QWidget* WidgetOf(const TControl& control) {
    return dynamic_cast<const HasWidget&>(control.Peer()).widget();
}

QWidget* WidgetOf(const TForm& form) { return dynamic_cast<const HasWidget&>(form.Peer()).widget(); }

}  // namespace platform::qt

namespace platform::backend {

std::unique_ptr<Toolkit> MakeToolkit() { return std::make_unique<qt::Toolkit>(); }

}  // namespace platform::backend
