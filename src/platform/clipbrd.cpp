/*
 * Forwards clipboard requests to Application's toolkit and keeps no text itself, so Application
 * must be initialized first.
 */
#include "platform/clipbrd.h"

#include "platform/backend.h"
#include "platform/forms.h"

namespace platform {

// Built on the first call, then shared by all callers.
TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

void TClipboard::Clear() { Application.Toolkit().ClearClipboard(); }
void TClipboard::SetAsText(const std::string& text) { Application.Toolkit().SetClipboardText(text); }
std::string TClipboard::AsText() const { return Application.Toolkit().ClipboardText(); }

}  // namespace platform
