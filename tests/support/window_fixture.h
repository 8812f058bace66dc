// What the window tests share: a fresh working directory per test, a recorder in place of the
// modal boxes, and the window made the way the program makes it.
#pragma once

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/qt/qt_widgets.h"
#include "qmw260u1.h"
#include "support/program_facts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

using platform::qt::WidgetOf;

// Records every box the program would show and answers each with OK.
class DialogRecorder {
public:
    DialogRecorder() {
        platform::SetDialogHook([this](const platform::TDialogRecord& record) {
            shown.push_back(record);
            return platform::mrOk;
        });
    }
    ~DialogRecorder() { platform::SetDialogHook({}); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    std::vector<std::string> texts(platform::TDialogRecord::Kind kind) const {
        std::vector<std::string> result;
        for (const auto& record : shown)
            if (record.kind == kind) result.push_back(record.text);
        return result;
    }
    std::vector<std::string> messages() const { return texts(platform::TDialogRecord::Message); }
    std::vector<std::string> errors() const { return texts(platform::TDialogRecord::Error); }

    std::vector<platform::TDialogRecord> shown;
};

// A working directory of its own, with the settings file the test gives, and the window.
class WindowFixture {
public:
    WindowFixture() : oldDir_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~WindowFixture() {
        platform::Application.ReleaseForms();
        QDir::setCurrent(oldDir_);
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    QString iniPath() const { return dir_.filePath(TQMW260f1::kIniFileName); }

    void writeIni(const QByteArray& text) const {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray readIni() const {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Makes the window as the program does; shows it when asked, waiting until it is active.
    TQMW260f1& create(bool show = false) {
        platform::Application.Initialize();
        platform::Application.CreateForm(QMW260f1);
        if (show) {
            QMW260f1->Show();
            if (!QTest::qWaitForWindowActive(WidgetOf(*QMW260f1)))
                qWarning("the window did not become active");
        }
        return *QMW260f1;
    }

    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString oldDir_;
};

inline QByteArray bytes(const std::string& text) { return QByteArray::fromStdString(text); }

// A click with the mouse, as the user makes it.
inline void click(platform::TButton& button) {
    QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
}

// A bitmap of the given size with every pixel in one colour.
inline std::unique_ptr<platform::TBitmap> filledBitmap(int w, int h, platform::TGraphicsColor color) {
    auto bitmap = std::make_unique<platform::TBitmap>();
    bitmap->SetSize(w, h);
    bitmap->Canvas().Brush.Color = color;
    bitmap->Canvas().FillRect(platform::Rect(0, 0, w, h));
    return bitmap;
}

// A copy of a bitmap's pixels, to compare a surface before and after.
inline std::unique_ptr<platform::TBitmap> copyOf(const platform::TBitmap& source) {
    auto copy = std::make_unique<platform::TBitmap>();
    copy->SetSize(source.Width(), source.Height());
    for (int y = 0; y < source.Height(); ++y)
        std::copy_n(source.ScanLine(y), source.Width(), copy->ScanLine(y));
    return copy;
}

// Where two bitmaps differ first, for a failure message that says where to look.
inline QByteArray firstDifference(const platform::TBitmap& a, const platform::TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return QByteArray("sizes differ: ") + QByteArray::number(a.Width()) + "x" +
               QByteArray::number(a.Height()) + " vs " + QByteArray::number(b.Width()) + "x" +
               QByteArray::number(b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.ScanLine(y)[x] != b.ScanLine(y)[x])
                return "first difference at (" + QByteArray::number(x) + ", " +
                       QByteArray::number(y) + "): " + QByteArray::number(a.Canvas().Pixels(x, y), 16) +
                       " vs " + QByteArray::number(b.Canvas().Pixels(x, y), 16);
    return {};
}

#define COMPARE_SURFACES(actual, expected)                                               \
    QVERIFY2((actual) == (expected), firstDifference((actual), (expected)).constData())
