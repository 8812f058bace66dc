// The clipboard, for text: CF_UNICODETEXT only (UTF-16 ending in a zero character). The system
// offers the other text formats from it to those who ask; the program puts nothing else there.
// The task window owns what the program puts on the clipboard.
#include "platform/win32/win32_backend.h"

#include <algorithm>
#include <cstring>

namespace platform::win32 {
namespace {

// Another program may hold the clipboard open for a moment; it is asked a few times.
class OpenClipboardScope {
public:
    OpenClipboardScope() {
        for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
            open_ = OpenClipboard(Data().taskWindow) != FALSE;
            if (!open_) ::Sleep(10);
        }
        if (!open_) throw Exception("Cannot open clipboard");
    }
    ~OpenClipboardScope() { CloseClipboard(); }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;

private:
    bool open_ = false;
};

HGLOBAL GlobalCopyOf(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    void* data = memory != nullptr ? GlobalLock(memory) : nullptr;
    if (data == nullptr) {
        if (memory != nullptr) GlobalFree(memory);
        throw Exception("Out of memory");
    }
    std::memcpy(data, text.c_str(), bytes);
    GlobalUnlock(memory);
    return memory;
}

}  // namespace

void PutTextOnClipboard(const std::string& text) {
    const OpenClipboardScope open;
    EmptyClipboard();
    HGLOBAL memory = GlobalCopyOf(Widen(text));
    // On success the system owns the memory.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
}

void GiveUpClipboard() {
    if (GetClipboardOwner() != Data().taskWindow) return;
    const OpenClipboardScope open;
    EmptyClipboard();
}

std::string TextOnClipboard() {
    const OpenClipboardScope open;
    HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    const auto* text = memory != nullptr ? static_cast<const wchar_t*>(GlobalLock(memory)) : nullptr;
    if (text == nullptr) return {};
    // Up to the zero character, and never beyond the memory another program put there.
    const std::size_t room = GlobalSize(memory) / sizeof(wchar_t);
    std::string result = Narrow(std::wstring_view(text, static_cast<std::size_t>(std::find(text, text + room, L'\0') - text)));
    GlobalUnlock(memory);
    return result;
}

}  // namespace platform::win32
