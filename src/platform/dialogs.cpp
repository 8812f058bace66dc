#include "platform/dialogs.h"

#include "platform/backend.h"
#include "platform/forms.h"

namespace platform {
namespace {

TDialogHook& dialogHook() {
    static TDialogHook hook;
    return hook;
}

TModalResult show(TDialogRecord::Kind kind, const std::string& text) {
    const TDialogRecord record{kind, Application.Title, text};
    if (dialogHook()) return dialogHook()(record);
    TForm* main = Application.MainForm();
    return Application.Toolkit().ShowBox(
        kind == TDialogRecord::Error ? backend::BoxKind::Error : backend::BoxKind::Message,
        record.caption, record.text, main != nullptr ? &main->Peer() : nullptr);
}

}  // namespace

void SetDialogHook(TDialogHook hook) { dialogHook() = std::move(hook); }

std::string ErrorBoxText(const std::string& message) {
    std::string text = message;
    if (text.empty() || text.back() != '.') text += '.';
    return text + "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";
}

void ShowMessage(const std::string& text) { show(TDialogRecord::Message, text); }

TModalResult ShowErrorBox(const std::string& message) {
    return show(TDialogRecord::Error, ErrorBoxText(message));
}

}  // namespace platform
