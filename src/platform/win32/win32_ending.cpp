// The console's requests to end the program: Ctrl+C and Ctrl+Break, the console window closing,
// the user logging off and the system shutting down, as the console tells the programs attached
// to it (Wine hands a Unix SIGINT so to a program that has a console, such as one started from
// cmd). They come on a thread of their own; the program's thread is woken with a message to the
// task window, and the program ends from there (see TApplication::EndFromOutside). The end of
// the session itself reaches the form's window as WM_ENDSESSION.
#include "platform/forms.h"
#include "platform/win32/win32_backend.h"

#include <atomic>

namespace platform::win32 {
namespace {

// The task window, while the requests are listened for. Read on the console's thread.
std::atomic<HWND> g_taskWindow{nullptr};

BOOL WINAPI ConsoleEvent(DWORD event) noexcept {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    // The program's thread takes no message while the closing handler writes.
    if (TApplication::EndingFromOutside()) TApplication::EndAgain();
    const HWND taskWindow = g_taskWindow.load();
    if (taskWindow == nullptr || !PostMessageW(taskWindow, kEndFromOutside, 0, 0)) return FALSE;
    // After a close, a log-off or a shut-down the system ends the process as soon as this
    // returns: it waits here until the program's thread has written and ended it. Ctrl+C and
    // Ctrl+Break return at once, so that the next one comes (the console tells one at a time).
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void StartListeningForEnd(HWND taskWindow) {
    g_taskWindow = taskWindow;
    SetConsoleCtrlHandler(ConsoleEvent, TRUE);
}

void StopListeningForEnd() {
    SetConsoleCtrlHandler(ConsoleEvent, FALSE);
    g_taskWindow = nullptr;
}

}  // namespace platform::win32
