// The message box and the error box, owned by the main window (or by none), with every window
// of the program disabled while one shows.
//
// The message box is the system's MessageBoxW. The error box is a dialog of the program's own:
// in the system's box Escape and the close button answer Cancel, and they reach the box as the
// same command as its Cancel button, while here they must answer OK, so that no stray key ends
// the program. This one gives its Cancel button an identifier that no key sends, and lays out
// the error icon, the text and OK and Cancel from the message font at its monitor's DPI, in
// dialog units as the system's box does, again whenever that DPI changes.
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_dpi.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::win32 {
namespace {

// Not IDOK or IDCANCEL: Escape, the close button and Alt+F4 send IDCANCEL, which means OK here.
constexpr int kCancelButtonId = 100;
constexpr int kIconId = 101;
constexpr int kTextId = 102;
constexpr UINT_PTR kCopyKeySubclassId = 1;

constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;

// The other windows of the program that are shown and enabled, disabled for as long as this
// lives; the dialog manager disables and enables the owner itself, in the order that hands the
// activation back to it.
class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(HWND owner) : owner_(owner) {
        EnumThreadWindows(GetCurrentThreadId(), Disable, reinterpret_cast<LPARAM>(this));
    }
    ~OtherWindowsDisabled() {
        for (HWND hwnd : disabled_) EnableWindow(hwnd, TRUE);
    }
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK Disable(HWND hwnd, LPARAM self) noexcept {
        auto& me = *reinterpret_cast<OtherWindowsDisabled*>(self);
        if (hwnd != me.owner_ && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
            EnableWindow(hwnd, FALSE);
            me.disabled_.push_back(hwnd);
        }
        return TRUE;
    }

    HWND owner_;
    std::vector<HWND> disabled_;
};

// A dialog with no controls of its own; the box makes them when it starts. DWORD-aligned, as a
// template must be, and in the layout DialogBoxIndirect reads: no menu, the standard dialog
// class, an empty title.
struct alignas(DWORD) EmptyDialogTemplate {
    DLGTEMPLATE dialog{kBoxStyle, 0, 0, 0, 0, 0, 0};
    WORD menu = 0;
    WORD windowClass = 0;
    WORD title = 0;
};

// Lengths in the dialog units of a font: a quarter of its average character width across, an
// eighth of its height down.
struct DialogUnits {
    int baseX = 0;
    int baseY = 0;
    int X(int units) const { return MulDiv(units, baseX, 4); }
    int Y(int units) const { return MulDiv(units, baseY, 8); }
};

DialogUnits DialogUnitsOf(HDC dc) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The average width of the Latin letters, as the dialog manager measures it.
    constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE letters{};
    GetTextExtentPoint32W(dc, kLetters, 52, &letters);
    return DialogUnits{(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The system's error icon drawn for the size, where comctl32 of version 6 can (Windows Vista and
// later), else scaled from the nearest size it has.
HICON ErrorIcon(int side) {
    using LoadIconWithScaleDownCall = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    static const auto loadScaledDown = FunctionOf<LoadIconWithScaleDownCall>(
        GetModuleHandleW(L"comctl32.dll"), "LoadIconWithScaleDown");
    HICON icon = nullptr;
    if (loadScaledDown != nullptr &&
        SUCCEEDED(loadScaledDown(nullptr, IDI_ERROR, side, side, &icon)))
        return icon;
    return static_cast<HICON>(LoadImageW(nullptr, IDI_ERROR, IMAGE_ICON, side, side, 0));
}

// Where a length starts that is centred on [from, to) and kept inside [low, high) as far as it
// fits.
LONG Centred(LONG from, LONG to, LONG length, LONG low, LONG high) {
    return std::clamp<LONG>(from + (to - from - length) / 2, low, std::max(high - length, low));
}

// Windows' line ends, for the clipboard.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring result;
    for (wchar_t c : text) {
        if (c == L'\n' && (result.empty() || result.back() != L'\r')) result += L'\r';
        result += c;
    }
    return result;
}

// Without an owner every window of the program is disabled instead.
UINT ModalityFor(HWND owner) { return owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL; }

RECT WorkAreaNear(HWND hwnd) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

class ErrorBox {
public:
    ErrorBox(std::wstring caption, const std::wstring& text, HWND owner)
        : caption_(std::move(caption)), text_(WithCrLf(text)), owner_(owner) {}
    ~ErrorBox() {
        if (font_ != nullptr) DeleteObject(font_);
        if (icon_ != nullptr) DestroyIcon(icon_);
    }
    ErrorBox(const ErrorBox&) = delete;
    ErrorBox& operator=(const ErrorBox&) = delete;

    // IDOK or IDCANCEL, the answer.
    INT_PTR Show() {
        const OtherWindowsDisabled others(owner_);
        const EmptyDialogTemplate empty;
        const INT_PTR answer = DialogBoxIndirectParamW(Data().instance, &empty.dialog, owner_,
                                                       Procedure, reinterpret_cast<LPARAM>(this));
        if (answer == IDOK || answer == IDCANCEL) return answer;
        // No room for a dialog: the system's box then, where Escape would mean Cancel.
        return MessageBoxW(owner_, text_.c_str(), caption_.c_str(),
                           MB_OKCANCEL | MB_ICONERROR | ModalityFor(owner_));
    }

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept;
    static LRESULT CALLBACK CopyKeyProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR box) noexcept;

    void start(HWND dialog);
    HWND makeControl(const wchar_t* windowClass, const wchar_t* text, DWORD style, int id);
    // Where the controls go in the client area, and its size.
    struct Layout {
        SIZE client;
        RECT icon, text, ok, cancel;
    };
    Layout measure(UINT dpi, const RECT& workArea) const;
    void layOut(UINT dpi, const RECT* suggested);
    void makeFontAndIcon(UINT dpi);
    void copyText() const;

    std::wstring caption_;
    std::wstring text_;
    HWND owner_;
    HWND dialog_ = nullptr;
    HWND iconControl_ = nullptr;
    HWND textControl_ = nullptr;
    HWND ok_ = nullptr;
    HWND cancel_ = nullptr;
    HFONT font_ = nullptr;
    HICON icon_ = nullptr;
};

INT_PTR CALLBACK ErrorBox::Procedure(HWND dialog, UINT message, WPARAM wParam,
                                     LPARAM lParam) noexcept {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<ErrorBox*>(lParam)->start(dialog);
        return FALSE;  // the box has put the focus on OK
    }
    auto* box = reinterpret_cast<ErrorBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (box == nullptr) return FALSE;
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, IDOK);
        else if (LOWORD(wParam) == kCancelButtonId)
            EndDialog(dialog, IDCANCEL);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDOK);
        return TRUE;
    case WM_DPICHANGED:
        box->layOut(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// Ctrl+C on either button copies the box's caption and text, as it does in the system's box.
LRESULT CALLBACK ErrorBox::CopyKeyProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR box) noexcept {
    if (message == WM_KEYDOWN && wParam == 'C' && GetKeyState(VK_CONTROL) < 0) {
        reinterpret_cast<const ErrorBox*>(box)->copyText();
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(button, CopyKeyProc, kCopyKeySubclassId);
    return DefSubclassProc(button, message, wParam, lParam);
}

void ErrorBox::copyText() const {
    try {
        PutTextOnClipboard(Narrow(caption_ + L"\r\n\r\n" + text_));
    } catch (...) {
        MessageBeep(MB_ICONERROR);  // the clipboard stays as it was
    }
}

void ErrorBox::start(HWND dialog) {
    dialog_ = dialog;
    LeaveDpiChangesToDialog(dialog);
    SetWindowTextW(dialog, caption_.c_str());
    iconControl_ = makeControl(L"STATIC", L"", SS_ICON, kIconId);
    textControl_ =
        makeControl(L"STATIC", text_.c_str(), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kTextId);
    ok_ = makeControl(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK);
    cancel_ = makeControl(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, kCancelButtonId);
    for (HWND button : {ok_, cancel_})
        SetWindowSubclass(button, CopyKeyProc, kCopyKeySubclassId,
                          reinterpret_cast<DWORD_PTR>(this));
    layOut(DpiOfWindow(dialog), nullptr);
    SetFocus(ok_);
    MessageBeep(MB_ICONERROR);
}

HWND ErrorBox::makeControl(const wchar_t* windowClass, const wchar_t* text, DWORD style, int id) {
    return CreateWindowExW(0, windowClass, text, style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, dialog_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Data().instance,
                           nullptr);
}

void ErrorBox::makeFontAndIcon(UINT dpi) {
    HFONT font = MakeMessageFont(dpi);
    for (HWND control : {textControl_, ok_, cancel_})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;

    HICON icon = ErrorIcon(SystemMetricForDpi(SM_CXICON, dpi));
    SendMessageW(iconControl_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    if (icon_ != nullptr) DestroyIcon(icon_);
    icon_ = icon;
}

// The icon at the top left, the text beside it, OK and Cancel below at the right, all 7 dialog
// units from the edges and apart (4 between the buttons), buttons of 50 x 14 units or as wide
// as their captions need; the text wraps at five eighths of the work area's width.
ErrorBox::Layout ErrorBox::measure(UINT dpi, const RECT& workArea) const {
    Layout layout;
    HDC dc = GetDC(dialog_);
    HGDIOBJ previous = SelectObject(dc, font_);
    const DialogUnits units = DialogUnitsOf(dc);
    const int iconSide = SystemMetricForDpi(SM_CXICON, dpi);
    const int margin = units.X(7);
    const LONG wrapAt = (workArea.right - workArea.left) * 5 / 8 - iconSide - 3 * margin;
    RECT text{0, 0, std::max<LONG>(wrapAt, units.X(100)), 0};
    DrawTextW(dc, text_.c_str(), -1, &text,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL);
    const int buttonWidth = std::max(
        {units.X(50), TextWidth(dc, L"OK") + units.X(12), TextWidth(dc, L"Cancel") + units.X(12)});
    const int buttonHeight = units.Y(14);
    SelectObject(dc, previous);
    ReleaseDC(dialog_, dc);

    const int contentHeight = std::max<int>(iconSide, text.bottom);
    const int textLeft = margin + iconSide + margin;
    const int buttonsTop = margin + contentHeight + units.Y(7);
    layout.client = SIZE{
        std::max<LONG>(textLeft + text.right + margin, 2 * margin + 2 * buttonWidth + units.X(4)),
        buttonsTop + buttonHeight + margin};
    layout.icon = RECT{margin, margin, margin + iconSide, margin + iconSide};
    const int textTop = margin + (contentHeight - text.bottom) / 2;
    layout.text = RECT{textLeft, textTop, textLeft + text.right, textTop + text.bottom};
    const int cancelLeft = layout.client.cx - margin - buttonWidth;
    layout.cancel =
        RECT{cancelLeft, buttonsTop, cancelLeft + buttonWidth, buttonsTop + buttonHeight};
    layout.ok = layout.cancel;
    OffsetRect(&layout.ok, -(buttonWidth + units.X(4)), 0);
    return layout;
}

// At first the box is centred on its owner, inside the work area; after a change of DPI it
// takes the place the system suggests.
void ErrorBox::layOut(UINT dpi, const RECT* suggested) {
    makeFontAndIcon(dpi);
    const RECT work = WorkAreaNear(owner_ != nullptr ? owner_ : dialog_);
    const Layout layout = measure(dpi, work);
    const std::pair<HWND, RECT> places[] = {{iconControl_, layout.icon},
                                            {textControl_, layout.text},
                                            {ok_, layout.ok},
                                            {cancel_, layout.cancel}};
    for (const auto& [control, r] : places)
        SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER);

    const auto style = static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE));
    const SIZE frame = FrameOverheadForDpi(style, exStyle, dpi);
    const SIZE size{layout.client.cx + frame.cx, layout.client.cy + frame.cy};
    POINT place{};
    if (suggested != nullptr) {
        place = POINT{suggested->left, suggested->top};
    } else {
        RECT around = work;
        if (owner_ != nullptr && IsWindowVisible(owner_) && !IsIconic(owner_))
            GetWindowRect(owner_, &around);
        place = POINT{Centred(around.left, around.right, size.cx, work.left, work.right),
                      Centred(around.top, around.bottom, size.cy, work.top, work.bottom)};
    }
    SetWindowPos(dialog_, nullptr, place.x, place.y, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TModalResult ShowSystemBox(backend::BoxKind kind, const std::string& caption,
                           const std::string& text, HWND owner) {
    if (kind == backend::BoxKind::Message) {
        MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(),
                    MB_OK | ModalityFor(owner));
        return mrOk;
    }
    ErrorBox box(Widen(caption), Widen(text), owner);
    return box.Show() == IDCANCEL ? mrCancel : mrOk;
}

}  // namespace platform::win32
