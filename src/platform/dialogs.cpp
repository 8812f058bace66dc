#include "platform/dialogs.h"

#include "platform/forms.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {

TDialogHook& dialogHook() {
    static TDialogHook hook;
    return hook;
}

QWidget* mainWindow() {
    TForm* main = Application.MainForm();
    return main != nullptr ? main->Widget() : nullptr;
}

}  // namespace

void SetDialogHook(TDialogHook hook) { dialogHook() = std::move(hook); }

std::string ErrorBoxText(const std::string& message) {
    std::string text = message;
    if (text.empty() || text.back() != '.') text += '.';
    return text + "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";
}

void ShowMessage(const std::string& text) {
    const TDialogRecord record{TDialogRecord::Message, Application.Title, text};
    if (dialogHook()) {
        dialogHook()(record);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(record.caption),
                    QString::fromStdString(record.text), QMessageBox::Ok, mainWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

TModalResult ShowErrorBox(const std::string& message) {
    const TDialogRecord record{TDialogRecord::Error, Application.Title, ErrorBoxText(message)};
    if (dialogHook()) return dialogHook()(record);
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(record.caption),
                    QString::fromStdString(record.text), QMessageBox::Ok | QMessageBox::Cancel,
                    mainWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Cancel ? mrCancel : mrOk;
}

}  // namespace platform
