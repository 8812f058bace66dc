// Writes what the drawing area must show after a row of button presses on a fresh start with
// the default settings, as a binary PPM picture, for the end-to-end tests to hold a screenshot
// against. The picture comes from the slow reference rasteriser and the figures' colours and
// places written out below, never from the window's own drawing code, so that a fault there
// cannot hide in its own picture.
//
//   e2e_expected_surface [-o FILE] PRESS...
//
// A press is one of: shapes ("Do Some Shapes"), button1 to button4, clear ("Clear Drawing
// Area"). The buttons with random figures have no fixed picture and are not offered.
#include "support/reference_raster.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using platform::TBitmap;
using platform::TGraphicsColor;
using reference::kWhite;
using reference::Point;

namespace {

// The defaults of a run without a settings file.
constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr TGraphicsColor kBackground = 0xFFFFFF;
constexpr TGraphicsColor kPoint0 = 0x0C49FF;
constexpr TGraphicsColor kFanColours[] = {0x0C49FF, 0x0076B2, 0x00B283,
                                          0xFF0C34, 0xFF0CCE, 0xFF880C};

constexpr TGraphicsColor kRed = 0x0000FF;
constexpr TGraphicsColor kHalfGreen = 0x008000;
constexpr TGraphicsColor kGreen = 0x00FF00;
constexpr TGraphicsColor kBlue = 0xFF0000;

// A figure that shows the colour on the background flips its pixels by both.
constexpr TGraphicsColor showing(TGraphicsColor colour) { return kBackground ^ colour; }

void pressDoSomeShapes(TBitmap& surface) {
    for (int i = 0; i <= 10; ++i)
        reference::xorSquare(surface, 10 + 10 * i, 10 + 6 * i, 4, showing(kPoint0));
}

// Both pairs of trial lines share the diagonal to the corner just outside the surface.
void pressTrialLines(TBitmap& surface, Point secondFrom, Point secondTo, TGraphicsColor colour) {
    reference::xorLine(surface, {0, 0}, {kWidth, kHeight}, showing(colour));
    reference::xorLine(surface, secondFrom, secondTo, showing(colour));
}

void pressButton1(TBitmap& surface) {
    pressTrialLines(surface, {36, 0}, {kWidth, kHeight - 32}, kBlue);
}

void pressButton2(TBitmap& surface) {
    pressTrialLines(surface, {18, 0}, {kWidth, kHeight - 16}, kGreen);
}

// The fan's pens are the configured colours as they are, not combined with the background.
void pressColourFan(TBitmap& surface) {
    const Point ends[] = {{200, 10}, {190, 30}, {180, 50}, {160, 70}, {140, 90}, {120, 110}};
    for (std::size_t i = 0; i < std::size(ends); ++i)
        reference::xorLine(surface, {0, 0}, ends[i], kFanColours[i]);
}

void pressBars(TBitmap& surface) {
    reference::paintRows(surface, 20, 50, kRed);
    reference::paintRows(surface, 70, 100, kHalfGreen);
    reference::paintRows(surface, 120, 150, kBlue);
    reference::paintRows(surface, 170, 250, kRed);
}

// The area is painted white whatever the background colour is set to.
void pressClear(TBitmap& surface) { reference::paintRows(surface, 0, kHeight, kWhite); }

using Press = void (*)(TBitmap&);

const std::map<std::string, Press>& presses() {
    static const std::map<std::string, Press> table = {
        {"shapes", pressDoSomeShapes},
        {"button1", pressButton1},
        {"button2", pressButton2},
        {"button3", pressColourFan},
        {"button4", pressBars},
        {"clear", pressClear},
    };
    return table;
}

std::vector<unsigned char> ppmOf(const TBitmap& surface) {
    const std::string header = "P6\n" + std::to_string(surface.Width()) + " " +
                               std::to_string(surface.Height()) + "\n255\n";
    std::vector<unsigned char> bytes(header.begin(), header.end());
    for (int32_t y = 0; y < surface.Height(); ++y)
        for (int32_t x = 0; x < surface.Width(); ++x) {
            const TGraphicsColor c = reference::colourAt(surface, x, y);
            bytes.push_back(static_cast<unsigned char>(c & 0xFF));
            bytes.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
            bytes.push_back(static_cast<unsigned char>((c >> 16) & 0xFF));
        }
    return bytes;
}

bool writeAll(const std::vector<unsigned char>& bytes, const char* path) {
    std::FILE* out = path != nullptr ? std::fopen(path, "wb") : stdout;
    if (out == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = path != nullptr ? std::fclose(out) == 0 : std::fflush(out) == 0;
    return written && closed;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [-o FILE] PRESS...\nPRESS is one of:", program);
    for (const auto& [name, press] : presses()) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* outPath = nullptr;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-o") == 0) {
        outPath = argv[2];
        first = 3;
    }
    auto surface = reference::solidSurface(kWidth, kHeight, kWhite);
    for (int i = first; i < argc; ++i) {
        const auto press = presses().find(argv[i]);
        if (press == presses().end()) {
            std::fprintf(stderr, "%s: unknown press '%s'\n", argv[0], argv[i]);
            return usage(argv[0]);
        }
        press->second(*surface);
    }
    if (!writeAll(ppmOf(*surface), outPath)) {
        std::perror(outPath != nullptr ? outPath : "standard output");
        return 1;
    }
    return 0;
}
