#include "platform/clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

void TClipboard::Clear() { QGuiApplication::clipboard()->clear(); }

void TClipboard::SetAsText(const std::string& text) {
    // A fresh mime object holding only text replaces every format the clipboard held.
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    QGuiApplication::clipboard()->setMimeData(data);
}

std::string TClipboard::AsText() const {
    return QGuiApplication::clipboard()->text().toStdString();
}

}  // namespace platform
