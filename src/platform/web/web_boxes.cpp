// The modal boxes, drawn by the page over the program's windows, and the clipboard, through the
// browser's asynchronous clipboard interface. Both wait for the browser with Asyncify, so the
// page goes on meanwhile while the program's stack stays where it is.
#include "platform/sysutils.h"
#include "platform/web/web_backend.h"

namespace platform::web {

TModalResult ShowPageBox(backend::BoxKind kind, const std::string& caption,
                         const std::string& text, backend::WindowPeer* owner,
                         const std::function<void()>& pump) {
    // What was drawn before the box shows behind it.
    PaintInvalidatedImages();
    const int32_t box = qmw_box_show(kind == backend::BoxKind::Error ? 1 : 0, caption.c_str(),
                                     text.c_str(), owner != nullptr ? ElementOf(*owner) : 0);
    int32_t answer = kNoAnswer;
    // A box on a desktop runs a loop of its own, which still takes the requests of the window
    // system; the page going away is one, which ends the program.
    while ((answer = qmw_async_box_wait(box)) == kNoAnswer) pump();
    qmw_box_close(box);
    return answer == mrCancel ? mrCancel : mrOk;
}

// The browser lets a page write the clipboard while it has the focus and the user has just
// acted on it, or has allowed it; a refusal is an error like a clipboard that cannot be opened.
void WriteClipboardText(const std::string& text) {
    if (qmw_async_clipboard_write(text.c_str()) == 0) throw Exception("Cannot open clipboard");
}

std::string ReadClipboardText() { return TakePageString(qmw_async_clipboard_read()); }

}  // namespace platform::web
