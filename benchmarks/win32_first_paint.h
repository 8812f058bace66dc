// Shared by the Windows probes, which run under Wine: once the watched window and every child
// of it have been painted for the first time, print "first_paint" and end at once. The caller
// notes the moment the line arrives, against the moment it started the process, since a
// Windows program has no clock of the caller's.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

namespace win32_probe {

// Reports when this paint leaves no window of the thread waiting to be painted.
inline LRESULT CALLBACK FirstPaintWatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR) {
    const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    if (message == WM_PAINT && (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT) == 0) {
        GdiFlush();
        std::printf("first_paint\n");
        std::fflush(stdout);
        std::_Exit(EXIT_SUCCESS);
    }
    return result;
}

inline BOOL CALLBACK WatchChild(HWND child, LPARAM) {
    SetWindowSubclass(child, FirstPaintWatch, 1, 0);
    return TRUE;
}

inline void ExitAtFirstPaint(HWND window) {
    SetWindowSubclass(window, FirstPaintWatch, 1, 0);
    EnumChildWindows(window, WatchChild, 0);
}

// For the two plain Win32 probes: a window of the program's default place and client size,
// with the same style and background and no program code.
inline HWND MakePlainWindow(const wchar_t* caption) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = L"PlainWindow";
    RegisterClassExW(&wc);
    RECT frame{0, 0, 580, 436};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return CreateWindowExW(0, wc.lpszClassName, caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           20, 20, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

// For the two plain Win32 probes: shows the window as the program shows its own and runs the
// message loop until its first paint ends the process.
inline int ShowUntilFirstPaint(HWND window) {
    if (window == nullptr) return EXIT_FAILURE;
    ExitAtFirstPaint(window);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return EXIT_FAILURE;  // the window was never painted
}

}  // namespace win32_probe
