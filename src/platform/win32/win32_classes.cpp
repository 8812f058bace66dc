// What every window class of this backend shares: how it is registered, and how its window
// procedure finds the peer that made the window; and how the backend finds the system's DLLs.
#include "platform/win32/win32_backend.h"

#include <string>

namespace platform::win32 {

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background,
                         bool withIcon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = procedure;
    wc.hInstance = Data().instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    if (withIcon) {
        wc.hIcon = Data().icon;
        wc.hIconSm = Data().smallIcon;
    }
    if (RegisterClassExW(&wc) == 0) throw Exception("A window class could not be registered");
}

void* PeerOfWindow(HWND hwnd, UINT message, LPARAM lParam) {
    // The peer comes with the window's creation (CreateWindowEx's last argument) and is kept
    // in the window's user data from its first message on.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<void*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

HMODULE SystemLibrary(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str());
}

}  // namespace platform::win32
