// What the files of the Windows API backend share: the one backend-data struct, the private
// messages, and the conversions between the program's UTF-8 and the UTF-16 of every Windows
// call. Nothing outside src/platform/win32/ includes this.
#pragma once

#include "platform/backend.h"
#include "platform/sysutils.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace platform::win32 {

// The backend's private window messages.
enum : UINT {
    kRunTask = WM_APP + 1,  // to the task window: run the oldest posted task
    kActivated,             // to a form: its activation has settled, tell the shared layer
    kEndFromOutside,        // to the task window: the world outside asks the program to end
};

// What the files of the backend share beyond its windows, made by the toolkit and kept from
// Application.Initialize to the end. State that one file alone uses stays in that file.
struct BackendData {
    HINSTANCE instance = nullptr;
    // A message-only window: the target of posted tasks and the owner of the clipboard.
    HWND taskWindow = nullptr;
    std::deque<std::function<void()>> tasks;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;

    // Runs the task once from the event loop, when it next turns (or from a pump or a modal
    // box's loop, whichever comes first).
    void Post(std::function<void()> task);
};

// The one instance; valid while the toolkit lives.
BackendData& Data();

// The window classes this backend registers.
inline constexpr wchar_t kFormClass[] = L"QMW260Form";
inline constexpr wchar_t kImageClass[] = L"QMW260Image";
inline constexpr wchar_t kTaskClass[] = L"QMW260Tasks";

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
std::string TextOf(HWND hwnd);
void SetTextOf(HWND hwnd, const std::string& text);

// A DLL of the system's folder (never one of the same name beside the program), loaded for the
// program's life; null where there is none.
HMODULE SystemLibrary(const wchar_t* name);

// A function of a system DLL that older systems may lack; null where it is missing.
template <typename Call>
Call FunctionOf(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    // By way of a function of no arguments, which any function pointer may be cast to and back.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Every peer of this backend is one window.
class HasHandle {
public:
    virtual HWND Handle() const = 0;

protected:
    ~HasHandle() = default;
};

HWND HandleOf(const backend::ControlPeer& peer);
HWND HandleOf(const backend::WindowPeer& peer);

// Registers a window class of this backend's; the form's shows the program's icon.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background,
                         bool withIcon);
// For a window procedure: the peer that made the window (null before its first message and
// once the peer has let go of it).
void* PeerOfWindow(HWND hwnd, UINT message, LPARAM lParam);

// The pieces the toolkit puts together (one file each).
void RegisterFormClass();
void RegisterImageClass();
std::unique_ptr<backend::WindowPeer> MakeForm(backend::WindowEvents& events);
// Handles the keys that move the focus or press a button in a form; false for any other message.
bool TranslateFormKeys(MSG& msg);
TModalResult ShowSystemBox(backend::BoxKind kind, const std::string& caption,
                           const std::string& text, HWND owner);
void PutTextOnClipboard(const std::string& text);
void GiveUpClipboard();
std::string TextOnClipboard();
void StartHighResolutionSleep();
void StopHighResolutionSleep();
// From the console's control events, kEndFromOutside to the task window.
void StartListeningForEnd(HWND taskWindow);
void StopListeningForEnd();

}  // namespace platform::win32
