/*
 * Forwards the text to ShowBox and drops the result, OK being the only button.
 */
#include "platform/dialogs.h"

#include "platform/forms.h"

namespace platform {

void ShowMessage(const std::string& text) { ShowBox(TDialogRecord::Message, text); }

}  // namespace platform
