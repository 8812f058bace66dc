// The program's two kinds of modal box: the message box of ShowMessage and the error box of
// the one error rule. Tests replace both with a hook that records what would be shown.
#pragma once

#include "platform/uitypes.h"

#include <functional>
#include <string>

namespace platform {

// A modal box captioned with the application title, without an icon, with one OK button
// (Escape and the close button dismiss it too). Every window of the program is disabled while
// it shows; it returns when the user has dismissed it.
void ShowMessage(const std::string& text);

// The error box: an error icon, the application title, ErrorBoxText(message), OK and Cancel.
// OK is also what Escape and the close button answer, so that no stray key ends the program.
TModalResult ShowErrorBox(const std::string& message);

// The message, with a full stop unless it ends in one, a blank line and the two choices.
std::string ErrorBoxText(const std::string& message);

struct TDialogRecord {
    enum Kind { Message, Error };
    Kind kind = Message;
    std::string caption;
    std::string text;
};

// While set, boxes are not shown: the hook gets what would be shown and gives the answer.
using TDialogHook = std::function<TModalResult(const TDialogRecord&)>;
void SetDialogHook(TDialogHook hook);

}  // namespace platform
