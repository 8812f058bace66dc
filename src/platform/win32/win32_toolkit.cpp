// The application object of the Windows API backend: the set-up (common controls, window
// classes, the icon, the sleep timer), the event loop and the pump, posted tasks, and the doors
// to the boxes and the clipboard.
#include "platform/forms.h"
#include "platform/win32/win32_backend.h"

#include <commctrl.h>

#include <utility>

#include "qmw260_version.h"  // QMW260_RUNNING_MUTEX

namespace platform::win32 {
namespace {

// The one backend-data struct; set while the toolkit lives.
BackendData* g_data = nullptr;

LRESULT CALLBACK TaskProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == kEndFromOutside) Application.EndFromOutside();
    if (message != kRunTask) return DefWindowProcW(hwnd, message, wParam, lParam);
    std::deque<std::function<void()>>& tasks = Data().tasks;
    if (!tasks.empty()) {
        // Taken off first: the task may pump events, and with them the next tasks.
        const std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        task();
    }
    return 0;
}

HICON LoadProgramIcon(int widthMetric, int heightMetric) {
    // The icon of the program's resources (QMW260.rc), at the size the system shows.
    return static_cast<HICON>(LoadImageW(Data().instance, L"IDI_ICON1", IMAGE_ICON,
                                         GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), 0));
}

// Marks this process as a running QMW260 for the installer and the uninstaller, which look for
// a mutex of this name before they replace or remove the program's files (a running program's
// file can be neither) and ask that it be closed first. Only its being there counts, so nobody
// owns it; its handle is never closed, so that it goes only when the process is gone. Its name
// is in this session's own namespace: another user's QMW260 does not stand in this user's way.
void MarkProgramRunning() {
    static const HANDLE mark = CreateMutexW(nullptr, FALSE, QMW260_RUNNING_MUTEX);
    static_cast<void>(mark);
}

// Hands a message to its window, after the keys that move the focus in a form.
void Dispatch(MSG& msg) {
    if (TranslateFormKeys(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

class Toolkit final : public backend::Toolkit {
public:
    Toolkit() {
        g_data = &data_;
        MarkProgramRunning();
        data_.instance = GetModuleHandleW(nullptr);
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        data_.icon = LoadProgramIcon(SM_CXICON, SM_CYICON);
        data_.smallIcon = LoadProgramIcon(SM_CXSMICON, SM_CYSMICON);
        RegisterWindowClass(kTaskClass, TaskProc, nullptr, false);
        RegisterFormClass();
        RegisterImageClass();
        data_.taskWindow = CreateWindowExW(0, kTaskClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                           nullptr, data_.instance, nullptr);
        if (data_.taskWindow == nullptr) throw Exception("The task window could not be created");
        StartHighResolutionSleep();
        StartListeningForEnd(data_.taskWindow);
    }

    ~Toolkit() override {
        StopListeningForEnd();
        StopHighResolutionSleep();
        DestroyWindow(data_.taskWindow);
        for (const wchar_t* name : {kImageClass, kFormClass, kTaskClass})
            UnregisterClassW(name, data_.instance);
        for (HICON icon : {data_.icon, data_.smallIcon})
            if (icon != nullptr) DestroyIcon(icon);
        g_data = nullptr;
    }

    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    std::unique_ptr<backend::WindowPeer> MakeWindow(backend::WindowEvents& events) override {
        return MakeForm(events);
    }

    void RunEventLoop() override {
        ++runningLoops_;
        MSG msg{};
        while (!quitRequested_) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0 || got == -1) break;  // WM_QUIT, or no message queue left
            Dispatch(msg);
        }
        --runningLoops_;
        quitRequested_ = false;
    }

    void QuitEventLoop() override {
        if (runningLoops_ == 0) return;
        quitRequested_ = true;
        PostMessageW(data_.taskWindow, WM_NULL, 0, 0);  // wakes GetMessage to see it
    }

    void ProcessPendingEvents() override {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));  // for the event loop to see
                return;
            }
            Dispatch(msg);
        }
    }

    void Post(std::function<void()> task) override { data_.Post(std::move(task)); }

    TModalResult ShowBox(backend::BoxKind kind, const std::string& caption,
                         const std::string& text, backend::WindowPeer* owner) override {
        return ShowSystemBox(kind, caption, text, owner != nullptr ? HandleOf(*owner) : nullptr);
    }

    void SetClipboardText(const std::string& text) override { PutTextOnClipboard(text); }
    void ClearClipboard() override { GiveUpClipboard(); }
    std::string ClipboardText() override { return TextOnClipboard(); }

private:
    BackendData data_;
    int runningLoops_ = 0;
    bool quitRequested_ = false;
};

}  // namespace

BackendData& Data() { return *g_data; }

void BackendData::Post(std::function<void()> task) {
    tasks.push_back(std::move(task));
    PostMessageW(taskWindow, kRunTask, 0, 0);
}

HWND HandleOf(const backend::ControlPeer& peer) { return dynamic_cast<const HasHandle&>(peer).Handle(); }
HWND HandleOf(const backend::WindowPeer& peer) { return dynamic_cast<const HasHandle&>(peer).Handle(); }

}  // namespace platform::win32

namespace platform::backend {

std::unique_ptr<Toolkit> MakeToolkit() { return std::make_unique<win32::Toolkit>(); }

}  // namespace platform::backend
