// The canvas in the browser: the XOR lines of bench_canvas, the same lines on the same surface,
// drawn 15 times over; prints the median time per pixel drawn, for scripts/bench to set against
// the native build's. Linked as the program is, so with the same Asyncify instrumentation.
#include "canvas_lines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace canvas_lines;

// A function of its own, called for every round: the browser swaps in its optimised code at a
// call, never inside a loop that is already running, so a loop inlined into main would stay
// in the first, unoptimised code for good.
[[gnu::noinline]] std::chrono::nanoseconds drawAll(platform::TCanvas& canvas,
                                                   const std::vector<Line>& lines) {
    const auto start = std::chrono::steady_clock::now();
    for (const Line& l : lines) {
        canvas.MoveTo(l.x0, l.y0);
        canvas.LineTo(l.x1, l.y1);
    }
    canvas.TakeChangedRect();
    return std::chrono::steady_clock::now() - start;
}

}  // namespace

int main() {
    constexpr int kRounds = 15;
    const std::vector<Line>& lines = RandomLines();
    auto bitmap = WhiteSurface(kWidth, kHeight);
    platform::TCanvas& canvas = bitmap->Canvas();
    canvas.Pen = {platform::pmXor, kPenColor};
    // As on the program's drawing area, where the first change after a repaint schedules the
    // next.
    canvas.OnChange = [] {};
    // The browser first runs the module as its baseline compiler made it, and swaps in the
    // optimised code of the functions that run long once that is ready: the rounds are timed
    // once they have run for two seconds.
    for (auto warm = std::chrono::nanoseconds(0); warm < std::chrono::seconds(2);)
        warm += drawAll(canvas, lines);
    std::vector<double> nsPerPixel;
    for (int round = 0; round < kRounds; ++round) {
        const std::chrono::duration<double, std::nano> took = drawAll(canvas, lines);
        nsPerPixel.push_back(took.count() / static_cast<double>(PixelsOf(lines)));
    }
    std::nth_element(nsPerPixel.begin(), nsPerPixel.begin() + kRounds / 2, nsPerPixel.end());
    std::printf("xor_lines_ns_per_pixel %.4f\n", nsPerPixel[kRounds / 2]);
    return 0;
}
