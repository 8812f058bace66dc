#include "platform/sysutils.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#ifdef __linux__
#include <sys/prctl.h>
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

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 36;
}

}  // namespace

Exception::Exception(const std::string& message, int errorNumber)
    : std::runtime_error(message),
      reason_(errorNumber != 0 ? std::generic_category().message(errorNumber) : std::string()) {}

std::optional<uint64_t> ParseDigits(std::string_view digits, int base, uint64_t limit) {
    if (digits.empty()) return std::nullopt;
    const auto radix = static_cast<uint64_t>(base);
    uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<uint64_t>(DigitValue(c));
        // value * radix + digit <= limit, asked without overflow.
        if (digit >= radix || digit > limit || value > (limit - digit) / radix) return std::nullopt;
        value = value * radix + digit;
    }
    return value;
}

Sign TakeSign(std::string_view& text) {
    if (text.starts_with('+') || text.starts_with('-')) {
        const Sign sign = text.front() == '-' ? Sign::Minus : Sign::Plus;
        text.remove_prefix(1);
        return sign;
    }
    return Sign::None;
}

std::optional<int32_t> ParseInt32(std::string_view digits, int base, Sign sign) {
    // A sign or a decimal base asks for a signed number; bare other bases give a bit pattern.
    uint64_t limit = 0xFFFFFFFFu;
    if (sign != Sign::None || base == 10) limit = sign == Sign::Minus ? 0x80000000u : 0x7FFFFFFFu;
    const auto magnitude = ParseDigits(digits, base, limit);
    if (!magnitude) return std::nullopt;
    if (sign == Sign::Minus) return static_cast<int32_t>(-static_cast<int64_t>(*magnitude));
    return static_cast<int32_t>(static_cast<uint32_t>(*magnitude));
}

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

namespace {

SystemSleep& systemSleep() {
    static SystemSleep sleep = nullptr;
    return sleep;
}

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
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void BlockFor(int64_t ns) {
    const std::chrono::nanoseconds duration(ns);
    if (const SystemSleep sleep = systemSleep()) return sleep(duration);
    std::this_thread::sleep_for(duration);
}

// How late the system wakes this thread from a timed sleep, smoothed over the recent pauses. On a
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
    if (const int64_t now = NowNs(); wakeNs > now) {
        BlockFor(wakeNs - now);
        // One wake-up held up for milliseconds (the host busy elsewhere) must not make the
        // next pauses spin that long.
        const int64_t late = std::clamp<int64_t>(NowNs() - wakeNs, 0, kMaxMarginNs);
        WakeLatenessNs() += (late - WakeLatenessNs()) / 8;
    }
    while (NowNs() < deadlineNs) std::this_thread::yield();
}

}  // namespace

void SetSystemSleep(SystemSleep sleep) { systemSleep() = sleep; }

void Sleep(int32_t ms) {
    if (const SleepHook& hook = sleepHook()) return hook(ms);
    if (ms <= 0) return;
    NarrowTimerSlack();
    // An absolute deadline keeps the pause from growing by the time spent getting here.
    SleepUntil(NowNs() + int64_t{ms} * 1000000);
}

}  // namespace platform
