#include "platform/sysutils.h"

#include <chrono>
#include <random>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <algorithm>
#include <cerrno>
#include <ctime>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

namespace platform {
namespace {

std::mt19937& generator() {
    static std::mt19937 mt;
    return mt;
}

SleepHook& sleepHook() {
    static SleepHook hook;
    return hook;
}

}  // namespace

void Randomize() {
    using namespace std::chrono;
    const auto ticks = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    generator().seed(static_cast<uint32_t>(ticks));
}

void RandSeed(uint32_t seed) { generator().seed(seed); }

void SetSleepHook(SleepHook hook) { sleepHook() = std::move(hook); }

int32_t Random(int32_t n) {
    const uint64_t x = generator()();
    const uint64_t magnitude = n < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(n))
                                     : static_cast<uint64_t>(n);
    // x < 2^32 and magnitude <= 2^31, so the product fits in 64 bits and the result in 31.
    const auto scaled = static_cast<int32_t>((x * magnitude) >> 32);
    return n < 0 ? -scaled : scaled;
}

#ifdef _WIN32

void Sleep(int32_t ms) {
    if (const SleepHook& hook = sleepHook()) return hook(ms);
    if (ms <= 0) return;
    // An absolute deadline keeps the pause from growing by the time spent getting here.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

#else

namespace {

#ifdef __linux__
// The kernel may let a sleeping thread wake up to its timer slack late (50 us by default) to
// batch wake-ups; an animation pausing 272 times would lose that on every pause.
void NarrowTimerSlack() {
    static const bool narrowed = [] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        return true;
    }();
    static_cast<void>(narrowed);
}
#else
void NarrowTimerSlack() {}
#endif

int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// How late the kernel wakes this thread from a timed sleep, smoothed over the recent pauses. On a
// virtual machine a sleep of 10 ms lets the host give the processor away, and the wake-up comes
// about 0.1 ms late, more than the timer slack.
int64_t& WakeLatenessNs() {
    static int64_t lateness = 100000;
    return lateness;
}

// Sleeps until shortly before the deadline, by the lateness seen so far and a little more, and
// waits out the rest awake: a pause then ends within microseconds of its deadline for a few per
// cent of one processor while it lasts.
void SleepUntil(int64_t deadlineNs) {
    constexpr int64_t kMaxMarginNs = 1000000;
    const int64_t margin = std::min(2 * WakeLatenessNs() + 20000, kMaxMarginNs);
    const int64_t wakeNs = deadlineNs - margin;
    if (wakeNs > NowNs()) {
        const timespec wake{static_cast<time_t>(wakeNs / 1000000000),
                            static_cast<long>(wakeNs % 1000000000)};
        // A signal that interrupts the sleep just sleeps on to the same moment.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
        // One wake-up held up for milliseconds (the host busy elsewhere) must not make the
        // next pauses spin that long.
        const int64_t late = std::min(NowNs() - wakeNs, kMaxMarginNs);
        WakeLatenessNs() += (late - WakeLatenessNs()) / 8;
    }
    while (NowNs() < deadlineNs) std::this_thread::yield();
}

}  // namespace

void Sleep(int32_t ms) {
    if (const SleepHook& hook = sleepHook()) return hook(ms);
    if (ms <= 0) return;
    NarrowTimerSlack();
    // An absolute deadline keeps the pause from growing by the time spent getting here.
    SleepUntil(NowNs() + int64_t{ms} * 1000000);
}

#endif

}  // namespace platform
