// The program's message box. It stands on the boxes of the application object (forms.h), where
// the error box and the hook that tests put in place of both boxes are too.
#pragma once

#include <string>

namespace platform {

// A modal box captioned with the application title, without an icon, with one OK button
// (Escape and the close button dismiss it too). Every window of the program is disabled while
// it shows; it returns when the user has dismissed it.
void ShowMessage(const std::string& text);

}  // namespace platform
