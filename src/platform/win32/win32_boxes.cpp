// The message box and the error box, both the system's own MessageBoxW (its look, its sound,
// Ctrl+C copying its text), owned by the main window, which is disabled while it shows.
//
// The error box has OK and Cancel, and the system's box answers Escape and its close button
// with Cancel, while here they must answer OK, so that no stray key ends the program. Inside the
// box all three come as the same WM_COMMAND with IDCANCEL, so they are told apart by renaming
// the Cancel button: once the box is made (its activation, seen by a hook on this thread alone,
// which goes at once), the Cancel button gets an identifier of its own, and the box is
// subclassed to turn IDCANCEL (Escape, the close button, Alt+F4) into IDOK and the button's new
// identifier back into IDCANCEL.
#include "platform/win32/win32_backend.h"

#include <commctrl.h>

#include <string_view>

namespace platform::win32 {
namespace {

// Not one of the identifiers the system's message box uses (IDOK to IDCONTINUE, IDHELP).
constexpr int kRenamedCancelId = 0x5143;
constexpr UINT_PTR kErrorBoxSubclassId = 1;

LRESULT CALLBACK ErrorBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) noexcept {
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        wParam = MAKEWPARAM(IDOK, HIWORD(wParam));
    else if (message == WM_COMMAND && LOWORD(wParam) == kRenamedCancelId)
        wParam = MAKEWPARAM(IDCANCEL, HIWORD(wParam));
    else if (message == WM_NCDESTROY)
        RemoveWindowSubclass(box, ErrorBoxProc, kErrorBoxSubclassId);
    return DefSubclassProc(box, message, wParam, lParam);
}

bool IsMessageBoxWithCancel(HWND hwnd) {
    wchar_t name[16] = {};
    return GetClassNameW(hwnd, name, 16) > 0 && std::wstring_view(name) == L"#32770" &&
           GetDlgItem(hwnd, IDOK) != nullptr && GetDlgItem(hwnd, IDCANCEL) != nullptr;
}

// Set only while the error box is being shown, until it has been adapted.
HHOOK g_errorBoxHook = nullptr;

void StopWatchingForErrorBox() {
    if (g_errorBoxHook != nullptr) UnhookWindowsHookEx(g_errorBoxHook);
    g_errorBoxHook = nullptr;
}

LRESULT CALLBACK ErrorBoxWatch(int code, WPARAM wParam, LPARAM lParam) noexcept {
    const HHOOK hook = g_errorBoxHook;
    const auto box = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && IsMessageBoxWithCancel(box)) {
        SetWindowLongPtrW(GetDlgItem(box, IDCANCEL), GWLP_ID, kRenamedCancelId);
        SetWindowSubclass(box, ErrorBoxProc, kErrorBoxSubclassId, 0);
        StopWatchingForErrorBox();
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

int ShowErrorBox(const std::wstring& caption, const std::wstring& text, UINT modality, HWND owner) {
    g_errorBoxHook = SetWindowsHookExW(WH_CBT, ErrorBoxWatch, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(),
                                   MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1 | modality);
    StopWatchingForErrorBox();
    return answer;
}

}  // namespace

TModalResult ShowSystemBox(backend::BoxKind kind, const std::string& caption,
                           const std::string& text, HWND owner) {
    // Without an owner every window of the program is disabled instead.
    const UINT modality = owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
    if (kind == backend::BoxKind::Message) {
        MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), MB_OK | modality);
        return mrOk;
    }
    return ShowErrorBox(Widen(caption), Widen(text), modality, owner) == IDCANCEL ? mrCancel : mrOk;
}

}  // namespace platform::win32
