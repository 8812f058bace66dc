// Push buttons and the text box: the system's BUTTON and EDIT controls (themed, version 6,
// through the manifest), in the message font their form has made for its DPI.
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_form.h"

#include <utility>

namespace platform::win32 {
namespace {

// Marks a BUTTON window as one of ours and leads from it to its peer.
constexpr wchar_t kButtonPeerProperty[] = L"QMW260.ButtonPeer";

// Control identifiers start above the dialog manager's own (IDOK, IDCANCEL, ...), so that Escape
// and Enter outside any button (WM_COMMAND with IDCANCEL or IDOK) press nothing.
constexpr WORD kFirstControlId = 100;

// Each control gets an identifier of its own, for the dialog manager; after the last of the
// 16 bits they start again at the first.
WORD NextControlId() {
    static_assert(kFirstControlId > IDCONTINUE);
    static WORD next = kFirstControlId;
    if (next < kFirstControlId) next = kFirstControlId;
    return next++;
}

class Button final : public ChildPeer<backend::ButtonPeer> {
public:
    Button(HWND form, std::function<void()> clicked)
        : ChildPeer(MakeChild(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, form, nullptr)),
          clicked_(std::move(clicked)) {
        SetPropW(hwnd_, kButtonPeerProperty, this);
    }
    ~Button() override { RemovePropW(hwnd_, kButtonPeerProperty); }
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    void SetCaption(const std::string& caption) override { SetTextOf(hwnd_, caption); }
    std::string Caption() const override { return TextOf(hwnd_); }

    void SetEnabled(bool enabled) override {
        // A disabled window keeps no focus: hand it on, as the keyboard would.
        if (!enabled && GetFocus() == hwnd_) MoveFocusOn(hwnd_);
        EnableWindow(hwnd_, enabled ? TRUE : FALSE);
    }
    bool Enabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }

    void SetFocus() override { FocusControl(hwnd_); }
    bool Focused() const override { return GetFocus() == hwnd_; }

    void Click() const {
        if (Enabled()) clicked_();
    }

private:
    std::function<void()> clicked_;
};

Button* ButtonPeerOf(HWND hwnd) {
    return IsWindow(hwnd) ? static_cast<Button*>(GetPropW(hwnd, kButtonPeerProperty)) : nullptr;
}

// A multi-line edit control that wraps its lines, with Return typing a line break like any
// text box; Tab moves the focus on (win32_keys.cpp).
class Memo final : public ChildPeer<backend::MemoPeer> {
public:
    explicit Memo(HWND form)
        : ChildPeer(MakeChild(L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP,
                              WS_EX_CLIENTEDGE, form, nullptr)) {}

    void SetLines(const std::vector<std::string>& lines) override {
        SetTextOf(hwnd_, backend::JoinLines(lines, "\r\n"));
    }

    std::vector<std::string> Lines() const override {
        return backend::SplitLines(TextOf(hwnd_), "\r\n");
    }
};

}  // namespace

HWND MakeChild(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND parent, void* peer) {
    const WORD id = NextControlId();
    HWND hwnd = CreateWindowExW(exStyle, windowClass, L"",
                                style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), Data().instance,
                                peer);
    if (hwnd == nullptr) throw Exception("A control could not be created");
    const Form* form = FormOf(parent);
    SendMessageW(hwnd, WM_SETFONT,
                 reinterpret_cast<WPARAM>(form != nullptr ? form->Font() : nullptr), FALSE);
    return hwnd;
}

std::unique_ptr<backend::ButtonPeer> MakeButton(HWND form, std::function<void()> clicked) {
    return std::make_unique<Button>(form, std::move(clicked));
}

std::unique_ptr<backend::MemoPeer> MakeMemo(HWND form) { return std::make_unique<Memo>(form); }

bool IsOurButton(HWND hwnd) { return ButtonPeerOf(hwnd) != nullptr; }

void ButtonClicked(HWND button) {
    // BN_CLICKED comes from inside the button's own handling of the mouse or the key, which still
    // holds the mouse captured; a handler that pumps events for seconds must not run in there.
    Data().Post([button] {
        if (const Button* peer = ButtonPeerOf(button)) peer->Click();
    });
}

}  // namespace platform::win32
