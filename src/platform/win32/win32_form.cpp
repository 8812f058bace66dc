// The form's window: its class, its creation and its window procedure, which hands each message
// to one method of the form.
#include "platform/win32/win32_form.h"

#include "platform/forms.h"
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_windows.h"

#include <iterator>
#include <string_view>

namespace platform::win32 {
namespace {

LRESULT Route(Form& form, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        form.Activate(wParam);
        return 0;  // the form chose the focus; DefWindowProc would put it on the form itself
    case kActivated:
        form.ActivationSettled();
        return 0;
    case WM_CLOSE:
        form.CloseRequested();
        return 0;  // the shared layer decides what a close means; the window stays
    case WM_ENDSESSION:
        // The session ends (the user logs off, the system shuts down, the restart manager asks
        // the program to go; the query before it was not refused): the system ends the process
        // once this returns, so the program ends here.
        if (wParam != FALSE) Application.EndFromOutside();
        return 0;
    case WM_COMMAND:
        form.Command(wParam, lParam);
        return 0;
    case DM_GETDEFID:
        return form.DefaultButtonId();
    case WM_WINDOWPOSCHANGED:
        form.FrameChanged();
        break;  // DefWindowProc sends WM_SIZE and WM_MOVE
    case WM_GETMINMAXINFO:
        form.LimitTracking(*reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_DPICHANGED:
        form.DpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SETTINGCHANGE:
        form.SettingChanged();
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* form = static_cast<Form*>(PeerOfWindow(hwnd, message, lParam));
    return form != nullptr ? Route(*form, hwnd, message, wParam, lParam)
                           : DefWindowProcW(hwnd, message, wParam, lParam);
}

bool IsFormWindow(HWND hwnd) {
    wchar_t name[std::size(kFormClass) + 1] = {};
    return GetClassNameW(hwnd, name, static_cast<int>(std::size(name))) > 0 &&
           std::wstring_view(name) == kFormClass;
}

}  // namespace

void RegisterFormClass() {
    RegisterWindowClass(kFormClass, FormProc,
                        reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)), true);
}

Form* FormOf(HWND hwnd) {
    if (hwnd == nullptr || !IsFormWindow(hwnd)) return nullptr;
    return reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

HWND WindowOf(const TForm& form) { return HandleOf(form.Peer()); }
HWND WindowOf(const TControl& control) { return HandleOf(control.Peer()); }

std::unique_ptr<backend::WindowPeer> MakeForm(backend::WindowEvents& events) {
    return std::make_unique<Form>(events);
}

Form::Form(backend::WindowEvents& events) : events_(events) {
    hwnd_ = CreateWindowExW(0, kFormClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, Data().instance, this);
    if (hwnd_ == nullptr) throw Exception("The window could not be created");
    dpi_ = DpiOfWindow(hwnd_);
    takeMessageFont(MessageFontFor(dpi_));
    FrameChanged();
}

Form::~Form() {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    if (font_ != nullptr) DeleteObject(font_);
}

void Form::Show() {
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
}

void Form::SetTabOrder(const std::vector<backend::ControlPeer*>& order) {
    tabOrder_.clear();
    for (backend::ControlPeer* peer : order) {
        HWND control = HandleOf(*peer);
        SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | WS_TABSTOP);
        tabOrder_.push_back(control);
    }
}

std::unique_ptr<backend::ButtonPeer> Form::MakeButton(std::function<void()> clicked) {
    return win32::MakeButton(hwnd_, std::move(clicked));
}
std::unique_ptr<backend::ImagePeer> Form::MakeImage() { return win32::MakeImage(*this); }
std::unique_ptr<backend::MemoPeer> Form::MakeMemo() { return win32::MakeMemo(hwnd_); }

void Form::Activate(WPARAM state) {
    if (LOWORD(state) == WA_INACTIVE) {
        // Kept for the next activation, as a message box or another program takes over.
        if (HWND focus = GetFocus(); focus != nullptr && IsChild(hwnd_, focus))
            focusOnActivation_ = focus;
        return;
    }
    if (HIWORD(state) != 0) return;  // activated while minimized: no focus until restored
    restoreFocus();
    // The shared layer may run a handler on it, which may show a box: not from inside the
    // system's activation.
    PostMessageW(hwnd_, kActivated, 0, 0);
}

void Form::Command(WPARAM wParam, LPARAM lParam) {
    const auto control = reinterpret_cast<HWND>(lParam);
    if (HIWORD(wParam) == BN_CLICKED && control != nullptr && IsOurButton(control))
        ButtonClicked(control);
}

// The dialog manager (IsDialogMessage) asks which button Enter presses: the focused one, so
// that Return and the keypad's Enter press a button as Space does.
LRESULT Form::DefaultButtonId() const {
    HWND focus = GetFocus();
    if (focus == nullptr || !IsChild(hwnd_, focus) || !IsOurButton(focus) || !IsWindowEnabled(focus))
        return 0;
    return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
}

}  // namespace platform::win32
