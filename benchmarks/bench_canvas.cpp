// The canvas against its references, each pair measured in the same run: random lines against
// QPainter on a QImage in exclusive-or and in its default mode, a whole-surface fill against
// std::fill of the same buffer, and the longest line against a short one that shows more.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas_lines.h"
#include "platform/graphics.h"

namespace {

using namespace canvas_lines;
using platform::TBitmap;
using platform::TCanvas;
using platform::TPenMode;

// Call this after the timing loop, when iterations() holds the final count. The library divides
// the items by the elapsed time, so the reported item rate is pixels per second.
void ReportPixels(benchmark::State& state, int64_t pixelsPerIteration) {
    state.counters["pixels"] = static_cast<double>(pixelsPerIteration);
    state.SetItemsProcessed(state.iterations() * pixelsPerIteration);
}

// The lines and the surface are made before the loop and so stay out of the timing. The surface is
// not cleared between passes: in exclusive-or mode one pass draws the figure and the next erases
// it.
void CanvasLines(benchmark::State& state, TPenMode mode) {
    const std::vector<Line>& lines = RandomLines();
    auto bitmap = WhiteSurface(kWidth, kHeight);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen = {mode, kPenColor};
    for (auto _ : state) {
        for (const Line& l : lines) {
            canvas.MoveTo(l.x0, l.y0);
            canvas.LineTo(l.x1, l.y1);
        }
        // Taken on every pass, so that one pass's changes do not pile up into the next and the
        // bookkeeping is part of the measured time.
        canvas.TakeChangedRect();
        // Together with the clobber below, this makes the compiler treat the pixels as read, so
        // the drawing cannot be dropped as unused.
        benchmark::DoNotOptimize(bitmap->ScanLine(0));
        benchmark::ClobberMemory();
    }
    ReportPixels(state, PixelsOf(lines));
}

void PainterLines(benchmark::State& state, QPainter::CompositionMode mode) {
    const std::vector<Line>& lines = RandomLines();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(mode);
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transform. fromRgb ignores alpha,
        // so the colour is opaque.
        painter.setPen(QPen(QColor::fromRgb(platform::PixelFromColor(kPenColor)), 0));
        for (const Line& l : lines) painter.drawLine(l.x0, l.y0, l.x1, l.y1);
        // Ends painting before the image's bits are looked at; setting up and ending the painter
        // are timed once per pass over all the lines.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    ReportPixels(state, PixelsOf(lines));
}

void BM_XorLines_Canvas(benchmark::State& state) { CanvasLines(state, platform::pmXor); }
void BM_XorLines_QPainter(benchmark::State& state) {
    PainterLines(state, QPainter::RasterOp_SourceXorDestination);
}
void BM_CopyLines_Canvas(benchmark::State& state) { CanvasLines(state, platform::pmCopy); }
// With an opaque pen, source-over simply replaces the pixel, which makes it the counterpart of
// pmCopy.
void BM_CopyLines_QPainter(benchmark::State& state) {
    PainterLines(state, QPainter::CompositionMode_SourceOver);
}

constexpr int kLargeSide = 4096;

void BM_FillRect_Canvas(benchmark::State& state) {
    auto bitmap = WhiteSurface(kLargeSide, kLargeSide);
    TCanvas& canvas = bitmap->Canvas();
    platform::TGraphicsColor color = 0x123456;
    for (auto _ : state) {
        // Flips between 0x123456 and 0xEDCBA9, so each fill changes every pixel.
        canvas.Brush.Color = color ^= 0xFFFFFF;
        canvas.FillRect(platform::Rect(0, 0, kLargeSide, kLargeSide));
        canvas.TakeChangedRect();
        benchmark::DoNotOptimize(bitmap->ScanLine(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bitmap->BytesPerLine() * kLargeSide);
}

void BM_FillRect_StdFill(benchmark::State& state) {
    auto bitmap = WhiteSurface(kLargeSide, kLargeSide);
    platform::TGraphicsColor color = 0x123456;
    platform::TPixel* const first = bitmap->ScanLine(0);
    // One range covers the whole surface only if rows follow each other in memory without padding.
    // It spans 4096 * 4096 = 16,777,216 pixels.
    platform::TPixel* const last = first + std::size_t{kLargeSide} * kLargeSide;
    for (auto _ : state) {
        std::fill(first, last, platform::PixelFromColor(color ^= 0xFFFFFF));
        benchmark::DoNotOptimize(first);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bitmap->BytesPerLine() * kLargeSide);
}

void OneLine(benchmark::State& state, Line l) {
    auto bitmap = WhiteSurface(kWidth, kHeight);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen = {platform::pmXor, kPenColor};
    for (auto _ : state) {
        // Needed on every pass: LineTo leaves the pen at the line's end, so without it the second
        // pass would start where it ends.
        canvas.MoveTo(l.x0, l.y0);
        canvas.LineTo(l.x1, l.y1);
        canvas.TakeChangedRect();
        benchmark::DoNotOptimize(bitmap->ScanLine(0));
        benchmark::ClobberMemory();
    }
}

// Shows 200 pixels, the diagonal of the surface's top 200 x 200.
void BM_LongestLine_Canvas(benchmark::State& state) {
    // Each span is 4,000,000,000, more than a 32-bit int holds, so this line must not go to
    // PixelsOf, which subtracts in int.
    OneLine(state, {-2000000000, -2000000000, 2000000000, 2000000000});
}

// The surface's own diagonal: 300 pixels, one per column.
void BM_Diagonal300_Canvas(benchmark::State& state) { OneLine(state, {0, 0, kWidth, kHeight}); }

// UseRealTime bases the iteration count and the rates on wall-clock time instead of CPU time.
BENCHMARK(BM_XorLines_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XorLines_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyLines_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyLines_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillRect_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillRect_StdFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongestLine_Canvas)->Unit(benchmark::kNanosecond)->UseRealTime();
BENCHMARK(BM_Diagonal300_Canvas)->Unit(benchmark::kNanosecond)->UseRealTime();

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
