// The pause of the animation on Windows. The standard library's sleep (and Sleep itself) wakes on
// the system's timer tick, 15.6 ms by default, so that 272 pauses of 10 ms would take 4.25 s
// instead of 2.72 s. A high-resolution waitable timer (Windows 10 1803 and later) wakes within a
// fraction of a millisecond without changing the system's tick; where there is none, the tick is
// raised to 1 ms (timeBeginPeriod) while the backend runs, and an ordinary waitable timer used.
// The core's Sleep blocks with this for most of a pause and waits the last moment out awake.
#include "platform/win32/win32_backend.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform::win32 {
namespace {

// The timer every pause waits on, from the toolkit's start to its end.
HANDLE g_timer = nullptr;
bool g_raisedTimerResolution = false;

void WaitOnTimer(std::chrono::nanoseconds duration) {
    // Relative due times are negative, in units of 100 ns; rounded up, never early.
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<LONGLONG>((duration.count() + 99) / 100, 1);
    if (SetWaitableTimer(g_timer, &due, 0, nullptr, nullptr, FALSE))
        WaitForSingleObject(g_timer, INFINITE);
    else
        ::Sleep(static_cast<DWORD>(std::max<LONGLONG>(duration.count() / 1000000, 1)));
}

}  // namespace

void StartHighResolutionSleep() {
    g_timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                     TIMER_ALL_ACCESS);
    if (g_timer == nullptr) {
        g_raisedTimerResolution = timeBeginPeriod(1) == TIMERR_NOERROR;
        g_timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    if (g_timer != nullptr) SetSystemSleep(WaitOnTimer);
}

void StopHighResolutionSleep() {
    SetSystemSleep(nullptr);
    if (g_timer != nullptr) CloseHandle(g_timer);
    if (g_raisedTimerResolution) timeEndPeriod(1);
    g_timer = nullptr;
    g_raisedTimerResolution = false;
}

}  // namespace platform::win32
