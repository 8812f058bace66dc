#include "platform/qt/qt_display.h"

#include "platform/forms.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace platform::qt {
namespace {

// A message of Qt's, with copies of what its context points to.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

std::mutex heldLock;
std::vector<HeldMessage> held;

std::string valueOf(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string setting(const char* name) {
    const std::string value = valueOf(name);
    return value.empty() ? std::string(name) + " is not set"
                         : std::string(name) + " is \"" + value + "\"";
}

// What the display variables say, and the platform too where one is chosen by hand: with it
// a missing plugin is told from a display that does not answer.
std::string noDisplayLine() {
    if (valueOf("DISPLAY").empty() && valueOf("WAYLAND_DISPLAY").empty())
        return "QMW260: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY "
               "is set";
    std::string variables = setting("DISPLAY") + ", " + setting("WAYLAND_DISPLAY");
    if (!valueOf("QT_QPA_PLATFORM").empty()) variables += ", " + setting("QT_QPA_PLATFORM");
    return "QMW260: no display could be opened to show the window on (" + variables + ")";
}

// While the application object is made, Qt's one fatal message is that no platform could
// connect to a display. Qt would abort after it, with its advice to reinstall; the program
// ends here instead, with the one line that says what is missing.
void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", noDisplayLine().c_str());
        Halt(EXIT_FAILURE);
    }
    const std::lock_guard lock(heldLock);
    held.push_back({type, context.file, context.line, context.function, context.category, text});
}

const char* orNull(const QByteArray& text) { return text.isNull() ? nullptr : text.constData(); }

void passOnHeld(QtMessageHandler handler) {
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldLock);
        messages.swap(held);
    }
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(orNull(message.file), message.line,
                                         orNull(message.function), orNull(message.category));
        handler(message.type, context, message.text);
    }
}

}  // namespace

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv) {
    // Where none was installed, Qt hands back its default handler, which prints as usual.
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    passOnHeld(previous);
    return application;
}

}  // namespace platform::qt
