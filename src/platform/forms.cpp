#include "platform/forms.h"

#include "platform/dialogs.h"
#include "platform/sysutils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace platform {

bool RequireDerivedFormResource = false;
TApplication Application;

namespace {

// Images drawn on since the last pump; the pump hands their changed rectangles to Qt before it
// processes events, so that a step of a running animation shows at the pump that follows it.
std::vector<TImage*>& imagesToRepaint() {
    static std::vector<TImage*> images;
    return images;
}

std::string errorMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() = default;

TApplication::~TApplication() {
    // Reached with windows still alive only when the program is cut short (the X connection
    // broke, say) and exits from inside Qt: tearing Qt down then is unsafe, and the system
    // frees it all anyway.
    for (auto& form : forms_) static_cast<void>(form.release());
    static_cast<void>(ownApp_.release());
}

void TApplication::Initialize() {
    if (QCoreApplication::instance() != nullptr) return;
    // The program reads no command line; Qt only gets the program's name.
    static int argc = 1;
    static char name[] = "QMW260";
    static char* argv[] = {name, nullptr};
    ownApp_ = std::make_unique<QApplication>(argc, argv);
    // The main window decides when the program ends, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    // Lets the desktop match the window with the program's desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.QMW260"));
}

void TApplication::adoptForm(std::unique_ptr<TForm> form) {
    if (RequireDerivedFormResource && !form->HasDesign())
        throw Exception("A window without a design of its own cannot be created");
    TForm& created = *form;
    forms_.push_back(std::move(form));
    RunHandler(created.OnCreate);
}

void TApplication::Run() {
    if (TForm* main = MainForm(); main != nullptr && !terminated_) {
        main->Show();
        if (!terminated_) QApplication::exec();
    }
    ReleaseForms();
    ownApp_.reset();
}

void TApplication::ProcessMessages() {
    flushRepaints();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate() {
    terminated_ = true;
    endLoopIfDone();
}

bool TApplication::RunHandler(const std::function<void()>& handler) {
    if (!handler) return true;
    ++handlerDepth_;
    bool completed = true;
    try {
        handler();
    } catch (...) {
        completed = false;
        const std::string message = errorMessageOf(std::current_exception());
        flushRepaints();  // Show what the handler drew before it failed.
        if (ShowErrorBox(message) == mrCancel) Halt(EXIT_FAILURE);
    }
    --handlerDepth_;
    flushRepaints();
    endLoopIfDone();
    return completed;
}

void TApplication::ReleaseForms() {
    forms_.clear();
    terminated_ = false;
}

void TApplication::endLoopIfDone() {
    if (terminated_ && handlerDepth_ == 0) QCoreApplication::exit(0);
}

void TApplication::flushRepaints() {
    auto& images = imagesToRepaint();
    // Swap first: a repaint never draws, but keep the loop safe if one ever did.
    std::vector<TImage*> pending;
    pending.swap(images);
    for (TImage* image : pending) image->repaintChanged();
}

void Halt(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

// ---------------------------------------------------------------------------------------------
// TControl and the controls

TControl::TControl(TForm& owner, QWidget* widget) : widget_(widget) {
    owner.controls_.push_back(this);
}

TControl::~TControl() { delete widget_; }

void TControl::SetBounds(const TBounds& b) { widget_->setGeometry(b.Left, b.Top, b.Width, b.Height); }

TBounds TControl::Bounds() const {
    const QRect r = widget_->geometry();
    return TBounds{r.x(), r.y(), r.width(), r.height()};
}

void TControl::SetWidth(int32_t width) { widget_->resize(std::max(width, 0), widget_->height()); }

void TControl::SetHeight(int32_t height) {
    widget_->resize(widget_->width(), std::max(height, 0));
}

void TControl::Raise() { widget_->raise(); }

TButton::TButton(TForm& owner) : TControl(owner, new QPushButton(owner.Widget())) {
    QObject::connect(button(), &QPushButton::clicked, [this] { Application.RunHandler(OnClick); });
}

QPushButton* TButton::button() const { return static_cast<QPushButton*>(Widget()); }

void TButton::SetCaption(const std::string& caption) {
    button()->setText(QString::fromStdString(caption));
}

std::string TButton::Caption() const { return button()->text().toStdString(); }
void TButton::SetEnabled(bool enabled) { button()->setEnabled(enabled); }
bool TButton::Enabled() const { return button()->isEnabled(); }
void TButton::SetFocus() { button()->setFocus(Qt::OtherFocusReason); }
bool TButton::Focused() const { return button()->hasFocus(); }

class TImage::View : public QWidget {
public:
    explicit View(TImage& image, QWidget* parent) : QWidget(parent), image_(image) {
        // The picture covers what it shows and the view paints the rest itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    uint64_t paintedPixels = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        for (const QRect& r : event->region())
            paintedPixels += static_cast<uint64_t>(r.width()) * static_cast<uint64_t>(r.height());
        QPainter painter(this);
        QRegion uncovered = event->region();
        if (const TBitmap* bitmap = image_.Picture();
            bitmap != nullptr && bitmap->Width() > 0 && bitmap->Height() > 0) {
            // Wraps the bitmap's own pixels: no copy, no conversion.
            const QImage pixels(reinterpret_cast<const uchar*>(bitmap->ScanLine(0)),
                                bitmap->Width(), bitmap->Height(), bitmap->BytesPerLine(),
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
    TImage& image_;
};

TImage::TImage(TForm& owner) : TControl(owner, new View(*this, owner.Widget())) {}

TImage::~TImage() {
    auto& images = imagesToRepaint();
    images.erase(std::remove(images.begin(), images.end(), this), images.end());
}

TImage::View* TImage::view() const { return static_cast<View*>(Widget()); }

void TImage::SetPicture(std::unique_ptr<TBitmap> bitmap) {
    picture_ = std::move(bitmap);
    if (picture_) {
        picture_->Canvas().OnChange = [this] { scheduleRepaint(); };
        picture_->Canvas().TakeChangedRects();
    }
    view()->update();
}

TCanvas& TImage::Canvas() {
    if (!picture_) throw ENilReference();
    return picture_->Canvas();
}

uint64_t TImage::PaintedPixels() const { return view()->paintedPixels; }

void TImage::scheduleRepaint() {
    imagesToRepaint().push_back(this);
    // Drawing outside any handler or pump (a test, say) still shows at the next event loop turn.
    QMetaObject::invokeMethod(
        view(), [this] { Application.flushRepaints(); }, Qt::QueuedConnection);
}

void TImage::repaintChanged() {
    if (!picture_) return;
    // Only what changed: a square drawn in one corner and another erased in the opposite one
    // repaint two small boxes, not the whole picture between them.
    QRegion changed;
    for (const TRect& r : picture_->Canvas().TakeChangedRects())
        changed += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    if (!changed.isEmpty()) view()->update(changed);
}

TMemo::TMemo(TForm& owner) : TControl(owner, new QPlainTextEdit(owner.Widget())) {
    edit()->setTabChangesFocus(true);
    edit()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QPlainTextEdit* TMemo::edit() const { return static_cast<QPlainTextEdit*>(Widget()); }

void TMemo::SetLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    edit()->setPlainText(text.join(QChar('\n')));
}

std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> lines;
    for (const QString& line : edit()->toPlainText().split(QChar('\n')))
        lines.push_back(line.toStdString());
    return lines;
}

// ---------------------------------------------------------------------------------------------
// TForm

class TForm::Window : public QWidget {
public:
    explicit Window(TForm& form) : form_(form) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) form_.activated();
        return QWidget::event(event);
    }

    void closeEvent(QCloseEvent* event) override {
        // The window stays until the application ends; the form decides what a close means.
        event->ignore();
        form_.closeRequested();
    }

private:
    TForm& form_;
};

TForm::TForm() : window_(std::make_unique<Window>(*this)) {}
TForm::~TForm() = default;

QWidget* TForm::Widget() const { return window_.get(); }

void TForm::SetCaption(const std::string& caption) {
    window_->setWindowTitle(QString::fromStdString(caption));
}

std::string TForm::Caption() const { return window_->windowTitle().toStdString(); }
int32_t TForm::Left() const { return window_->x(); }
int32_t TForm::Top() const { return window_->y(); }
int32_t TForm::Width() const { return window_->width(); }
int32_t TForm::Height() const { return window_->height(); }
void TForm::SetLeft(int32_t left) { window_->move(left, window_->y()); }
void TForm::SetTop(int32_t top) { window_->move(window_->x(), top); }
void TForm::SetWidth(int32_t width) { window_->resize(std::max(width, 0), window_->height()); }
void TForm::SetHeight(int32_t height) { window_->resize(window_->width(), std::max(height, 0)); }

void TForm::Show() {
    applyTabOrder();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TForm::Close() { window_->close(); }

void TForm::applyTabOrder() {
    std::vector<TControl*> ordered;
    for (TControl* control : controls_)
        if (control->TabOrder() >= 0) ordered.push_back(control);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1]->Widget(), ordered[i]->Widget());
}

void TForm::activated() {
    if (activatedOnce_) return;
    activatedOnce_ = true;
    Application.RunHandler(OnActivate);
}

void TForm::closeRequested() {
    Application.RunHandler([this] {
        if (OnClose) OnClose();
        if (this == Application.MainForm()) Application.Terminate();
    });
}

}  // namespace platform
