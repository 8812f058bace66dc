// Run-time support that the window class leans on: the program's error kinds with their
// message texts, the digits of every number the program reads, the pseudo-random generator, a
// blocking sleep, and the checked 8-bit values and arrays that turn an out-of-range index into
// "Range check error" instead of memory damage.
//
// Standard library only: this file is part of the core that builds and is tested without Qt.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// The one hierarchy of errors the program raises. what() is the text the error box shows.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // What the system said when its call failed ("Permission denied"), for an error that came
    // from one; empty for any other. Not part of the message, which stays the program's own.
    const std::string& Reason() const { return reason_; }

protected:
    // The message and the system's error number (errno's), 0 for none.
    Exception(const std::string& message, int errorNumber);

private:
    std::string reason_;
};

class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

class ENilReference : public Exception {
public:
    ENilReference() : Exception("Object reference is Nil") {}
};

// The file and, where a system call failed, its error number.
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName, int errorNumber = 0)
        : Exception("Unable to open file \"" + fileName + "\"", errorNumber) {}
};

class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& fileName, int errorNumber = 0)
        : Exception("Unable to create file \"" + fileName + "\"", errorNumber) {}
};

// A resource the machine cannot give, such as a drawing area too large to hold.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// The digits of a number in base 2 to 36 (letters of either case for the digits above 9), as a
// number no larger than limit; nothing for an empty text, a character that is no digit of the
// base (a sign, a blank, a prefix), or a larger number.
std::optional<uint64_t> ParseDigits(std::string_view digits, int base, uint64_t limit);

// A sign in front of a number's text.
enum class Sign { None, Plus, Minus };

// Takes a "+" or a "-" off the front of the text, and tells which it was.
Sign TakeSign(std::string_view& text);

// The digits (as ParseDigits reads them) after the sign as a 32-bit integer. After a sign, and
// in base 10, they are a number from -2147483648 to 2147483647; in any other base without a
// sign they are a 32-bit pattern up to FFFFFFFF, taken as it is (hexadecimal FFFFFFFF is -1).
// Nothing for what ParseDigits refuses or a number beyond those limits. Colour texts
// (StringToColor) and the settings file's values (ParseIniInteger) are both read with it.
std::optional<int32_t> ParseInt32(std::string_view digits, int base, Sign sign);

// Re-seeds the program's one generator (a 32-bit Mersenne Twister) from the millisecond tick
// count, so that every press of a random drawing gives new places.
void Randomize();

// Seeds the generator with a known value; tests use it to replay a run.
void RandSeed(uint32_t seed);

// The next 32-bit output x of the generator scaled to n: floor(x * n / 2^32), so a uniform value
// from 0 to n - 1 for n > 0, and 0 for n = 0. For n < 0 the result mirrors that of |n| for the
// same output, -floor(x * |n| / 2^32), a value from n + 1 to 0: a drawing area with a negative
// size from a hand-edited file then gets places on its own side of zero and no error.
int32_t Random(int32_t n);

// Blocks the calling thread for ms milliseconds, waking as close to the deadline as the system
// allows. A value of 0 or less returns at once.
void Sleep(int32_t ms);

// While set, Sleep calls this with the milliseconds asked for instead of pausing, so that a test
// can run the animation's many pauses shorter or count them. An empty function restores the
// real pause. For tests only; the program never sets it.
using SleepHook = std::function<void(int32_t ms)>;
void SetSleepHook(SleepHook hook);

// How the system blocks the thread for about the given time (never much less; a little more is
// made up for). Sleep blocks with it for most of each pause and waits out the last fraction of a
// millisecond awake. The standard library's std::this_thread::sleep_for serves where none is
// set; a window-system backend whose system has a finer timer than the standard library uses
// sets its own when the application starts (the Windows backend: a high-resolution waitable
// timer instead of the 15.6 ms system tick), and null again when it ends.
using SystemSleep = void (*)(std::chrono::nanoseconds duration);
void SetSystemSleep(SystemSleep sleep);

// An 8-bit unsigned value whose every assignment is range-checked, like a Byte variable under
// range checking: assigning anything outside 0..255 raises ERangeError and leaves it unchanged.
class Byte {
public:
    constexpr Byte() = default;
    constexpr Byte(int value) : value_(checked(value)) {}  // NOLINT: converts like a number.

    constexpr Byte& operator=(int value) {
        value_ = checked(value);
        return *this;
    }
    constexpr operator int() const { return value_; }  // NOLINT: reads like a number.

private:
    static constexpr uint8_t checked(int value) {
        if (value < 0 || value > 255) throw ERangeError();
        return static_cast<uint8_t>(value);
    }
    uint8_t value_ = 0;
};

// Runs body(b) for b from first to last, like a Pascal for loop over a Byte: no pass at all when
// first > last, and a loop up to 255 ends there instead of wrapping round to 0.
template <typename Body>
void ForEachByte(int first, int last, Body&& body) {
    if (first > last) return;
    for (Byte b = first;; b = b + 1) {
        body(b);
        if (b == last) return;
    }
}

// An array indexed from Low to High whose every index is checked, raising ERangeError for one
// outside that range.
template <typename T, int Low, int High>
class CheckedArray {
    static_assert(Low <= High);

public:
    T& operator[](int index) { return items_[offset(index)]; }
    const T& operator[](int index) const { return items_[offset(index)]; }

private:
    static std::size_t offset(int index) {
        if (index < Low || index > High) throw ERangeError();
        return static_cast<std::size_t>(index - Low);
    }
    std::array<T, High - Low + 1> items_{};
};

}  // namespace platform
