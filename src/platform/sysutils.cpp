#include "platform/sysutils.h"

#include <chrono>
#include <random>
#include <thread>

namespace platform {
namespace {

std::mt19937& generator() {
    static std::mt19937 mt;
    return mt;
}

}  // namespace

void Randomize() {
    using namespace std::chrono;
    const auto ticks = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    generator().seed(static_cast<uint32_t>(ticks));
}

void RandSeed(uint32_t seed) { generator().seed(seed); }

int32_t Random(int32_t n) {
    const uint64_t x = generator()();
    const uint64_t magnitude = n < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(n))
                                     : static_cast<uint64_t>(n);
    // x < 2^32 and magnitude <= 2^31, so the product fits in 64 bits and the result in 31.
    const auto scaled = static_cast<int32_t>((x * magnitude) >> 32);
    return n < 0 ? -scaled : scaled;
}

void Sleep(int32_t ms) {
    if (ms <= 0) return;
    // An absolute deadline keeps the pause from growing by the time spent getting here.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

}  // namespace platform
