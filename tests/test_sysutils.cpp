// Checked 8-bit values and arrays, the Pascal-style loop, the digits of a number, the random
// generator's scaling, and the pause's use of the system's sleep.
#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <time.h>
#endif

using namespace platform;

TEST(Byte, AcceptsEveryEightBitValueAndRejectsTheRest) {
    for (int v = 0; v <= 255; ++v) EXPECT_EQ(int(Byte(v)), v);
    for (int v : {-1, 256, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_THROW(Byte{v}, ERangeError) << v;
}

TEST(Byte, FailedAssignmentLeavesTheValue) {
    Byte b = 200;
    EXPECT_THROW(b = b + 100, ERangeError);
    EXPECT_EQ(int(b), 200);
    try {
        b = -1;
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Range check error");
    }
}

TEST(CheckedArray, IndicesOutsideTheBoundsRaiseRangeError) {
    CheckedArray<int, 0, 16> ring;
    ring[0] = 1;
    ring[16] = 2;
    EXPECT_EQ(ring[0] + ring[16], 3);
    EXPECT_THROW(ring[17], ERangeError);
    EXPECT_THROW(ring[-1], ERangeError);
}

struct LoopCase {
    int first, last;
    std::vector<int> expected;  // Empty with a count means "count passes, first to last".
    int count;
};

class ForEachByteTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(ForEachByteTest, RunsLikeAPascalForLoop) {
    const LoopCase& c = GetParam();
    std::vector<int> seen;
    ForEachByte(c.first, c.last, [&](Byte b) { seen.push_back(b); });
    ASSERT_EQ(static_cast<int>(seen.size()), c.count);
    if (!c.expected.empty()) {
        EXPECT_EQ(seen, c.expected);
    }
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] + 1);
}

INSTANTIATE_TEST_SUITE_P(Loops, ForEachByteTest,
                         ::testing::Values(LoopCase{0, 3, {0, 1, 2, 3}, 4},
                                           LoopCase{5, 5, {5}, 1},
                                           LoopCase{16, 10, {}, 0},
                                           LoopCase{16, 255, {}, 240},  // Ends at 255, no wrap.
                                           LoopCase{0, 255, {}, 256}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) {
                             return "From" + std::to_string(info.param.first) + "To" +
                                    std::to_string(info.param.last);
                         });

TEST(ForEachByte, ABoundBeyondAByteRaisesRangeError) {
    int passes = 0;
    EXPECT_THROW(ForEachByte(256, 300, [&](Byte) { ++passes; }), ERangeError);
    EXPECT_THROW(ForEachByte(250, 256, [&](Byte) { ++passes; }), ERangeError);
    EXPECT_EQ(passes, 6);  // 250 .. 255 ran before the counter left its range.
}

// The cases of the colour texts and the settings file's values are in their own tests; these
// are the edges the two do not reach.
TEST(ParseDigits, ReadsAnyBaseUpToItsLimitWithoutWrapping) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(ParseDigits("18446744073709551615", 10, kMax), kMax);
    EXPECT_EQ(ParseDigits("18446744073709551616", 10, kMax), std::nullopt);
    EXPECT_EQ(ParseDigits("99999999999999999999", 10, kMax), std::nullopt);
    EXPECT_EQ(ParseDigits("zZ", 36, kMax), 35u * 36 + 35);
    EXPECT_EQ(ParseDigits("100", 10, 100), 100u);
    EXPECT_EQ(ParseDigits("101", 10, 100), std::nullopt);
    EXPECT_EQ(ParseDigits("7", 10, 6), std::nullopt);
    using namespace std::string_view_literals;
    const std::pair<std::string_view, int> notDigits[] = {
        {""sv, 10}, {"2"sv, 2}, {"g"sv, 16}, {"-1"sv, 10}, {"+1"sv, 10}, {" 1"sv, 10},
        {"1\0"sv, 10}, {"\xB9"sv, 10}};
    for (const auto& [digits, base] : notDigits)
        EXPECT_EQ(ParseDigits(digits, base, kMax), std::nullopt) << digits;
}

class RandomRange : public ::testing::TestWithParam<int32_t> {};

TEST_P(RandomRange, StaysWithinItsRange) {
    const int32_t n = GetParam();
    RandSeed(12345);
    const int64_t low = n >= 0 ? 0 : int64_t{n} + 1;
    const int64_t high = n > 0 ? int64_t{n} - 1 : 0;
    for (int i = 0; i < 20000; ++i) {
        const int32_t r = Random(n);
        ASSERT_GE(r, low) << n;
        ASSERT_LE(r, high) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, RandomRange,
                         ::testing::Values(1, 2, 7, 300, std::numeric_limits<int32_t>::max(), 0,
                                           -1, -5, std::numeric_limits<int32_t>::min()));

TEST(Random, NegativeCountMirrorsThePositiveOne) {
    for (int32_t n : {5, 300, 1 << 30}) {
        RandSeed(99);
        std::vector<int32_t> positive, negative;
        for (int i = 0; i < 100; ++i) positive.push_back(-Random(n));
        RandSeed(99);
        for (int i = 0; i < 100; ++i) negative.push_back(Random(-n));
        EXPECT_EQ(positive, negative) << n;
    }
}

TEST(Random, ScalesTheGeneratorOutputDownwards) {
    // With n = 2^31 the result is the generator's output shifted right by one.
    RandSeed(7);
    std::vector<int32_t> halves;
    for (int i = 0; i < 50; ++i) halves.push_back(Random(std::numeric_limits<int32_t>::min()));
    RandSeed(7);
    for (int i = 0; i < 50; ++i) {
        const int32_t whole = Random(std::numeric_limits<int32_t>::max());
        // floor(x * (2^31 - 1) / 2^32) is floor(x / 2) or one less.
        EXPECT_LE(-halves[i] - whole, 1);
        EXPECT_GE(-halves[i] - whole, 0);
    }
}

TEST(Random, EveryValueOfASmallRangeTurnsUp) {
    RandSeed(1);
    std::vector<int> seen(17, 0);
    for (int i = 0; i < 2000; ++i) ++seen[Random(17)];
    for (int count : seen) EXPECT_GT(count, 50);
}

TEST(Randomize, GivesANewSequenceAfterTheClockMoves) {
    Randomize();
    const int32_t first = Random(std::numeric_limits<int32_t>::max());
    Sleep(3);
    Randomize();
    EXPECT_NE(Random(std::numeric_limits<int32_t>::max()), first);
}

namespace {

std::vector<std::chrono::nanoseconds>& systemSleeps() {
    static std::vector<std::chrono::nanoseconds> sleeps;
    return sleeps;
}

// A system sleep that returns at once, as one woken early would.
void RecordSystemSleep(std::chrono::nanoseconds duration) { systemSleeps().push_back(duration); }

}  // namespace

TEST(Sleep, BlocksInTheSystemSleepAndEndsNoEarlierThanAsked) {
    using namespace std::chrono;
    systemSleeps().clear();
    SetSystemSleep(RecordSystemSleep);
    const auto start = steady_clock::now();
    Sleep(20);
    const auto slept = steady_clock::now() - start;
    SetSystemSleep(nullptr);
    ASSERT_EQ(systemSleeps().size(), 1u);
    // The system sleep gets the pause but for the last millisecond at most, never more.
    EXPECT_LE(systemSleeps()[0], milliseconds(20));
    EXPECT_GT(systemSleeps()[0], milliseconds(10));
    EXPECT_GE(slept, milliseconds(20));

    Sleep(2);
    EXPECT_EQ(systemSleeps().size(), 1u) << "null restores the standard library's sleep";
}

// The promise of the pause: it blocks in the system's sleep for all but the last fraction of a
// millisecond, and waits only that out awake. Held with room, so that a loaded machine, which
// wakes the thread late, cannot make it fail: a pause may be awake for up to a millisecond, and
// the median of the pauses is what counts.
namespace {

using std::chrono::nanoseconds;

// A system sleep that really sleeps, and one that wakes up 3 ms late, as a busy host may.
void RecordAndSleep(nanoseconds duration) {
    RecordSystemSleep(duration);
    std::this_thread::sleep_for(duration);
}

void RecordAndSleepLate(nanoseconds duration) {
    RecordSystemSleep(duration);
    std::this_thread::sleep_for(duration + std::chrono::milliseconds(3));
}

nanoseconds MedianOf(std::vector<nanoseconds> durations) {
    std::sort(durations.begin(), durations.end());
    return durations[durations.size() / 2];
}

// The processor time this thread has used, where the system tells it.
std::optional<nanoseconds> ThreadProcessorTime() {
#ifdef _WIN32
    return std::nullopt;
#else
    timespec t{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return std::nullopt;
    return std::chrono::seconds(t.tv_sec) + nanoseconds(t.tv_nsec);
#endif
}

// Runs pauses of ms milliseconds with the given system sleep, and gives the processor time they
// took where the system tells it; the durations the system sleep was asked for are in
// systemSleeps(). A few pauses before them let the pause learn how late this machine wakes up
// (earlier tests may have taught it otherwise).
std::optional<nanoseconds> Pauses(SystemSleep sleep, int count, int32_t ms) {
    SetSystemSleep(sleep);
    for (int i = 0; i < 8; ++i) Sleep(1);
    systemSleeps().clear();
    const auto before = ThreadProcessorTime();
    for (int i = 0; i < count; ++i) Sleep(ms);
    const auto after = ThreadProcessorTime();
    SetSystemSleep(nullptr);
    if (!before || !after) return std::nullopt;
    return *after - *before;
}

}  // namespace

TEST(Sleep, StaysAwakeForAFractionOfAMillisecondOfEachPause) {
    using namespace std::chrono;
    constexpr int kPauses = 20;
    const auto processor = Pauses(RecordAndSleep, kPauses, 5);
    ASSERT_EQ(systemSleeps().size(), std::size_t{kPauses});
    EXPECT_GE(MedianOf(systemSleeps()), microseconds(3500)) << "of pauses of 5 ms";
    if (processor) {
        const auto awake = *processor / kPauses;
        EXPECT_LT(awake, milliseconds(1)) << duration_cast<microseconds>(awake).count()
                                          << " us of processor time per pause of 5 ms";
    }
}

// However late the system wakes the thread, the pause gives it no more than a millisecond of
// the time asked for: the rest it spends blocked (and comes out late).
TEST(Sleep, LateWakeUpsDoNotMakeThePauseStayAwakeLonger) {
    using namespace std::chrono;
    Pauses(RecordAndSleepLate, 16, 10);
    ASSERT_EQ(systemSleeps().size(), 16u);
    const std::vector<nanoseconds> settled(systemSleeps().begin() + 8, systemSleeps().end());
    EXPECT_GE(MedianOf(settled), microseconds(8500)) << "of pauses of 10 ms";
}

