// Writes what the drawing area must show after a row of button presses on a fresh start with
// the default settings, as a binary PPM picture, for the end-to-end tests to hold a screenshot
// against. The picture comes from the slow reference rasteriser and the figures' colours and
// places written out in tests/support/drawings.h, never from the window's own drawing code, so
// that a fault there cannot hide in its own picture.
//
//   e2e_expected_surface [-o FILE] PRESS...
//
// A press is one of: shapes ("Do Some Shapes"), button1 to button4, clear ("Clear Drawing
// Area"). The buttons with random figures have no fixed picture and are not offered.
#include "support/drawings.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using drawings::Press;
using platform::TBitmap;
using platform::TGraphicsColor;
using reference::kWhite;

namespace {

const std::map<std::string, Press>& presses() {
    static const std::map<std::string, Press> table = {
        {"shapes", Press::SomeShapes}, {"button1", Press::Button1}, {"button2", Press::Button2},
        {"button3", Press::Button3},   {"button4", Press::Button4}, {"clear", Press::Clear},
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
    const drawings::Colours defaults;
    auto surface =
        reference::solidSurface(drawings::kDefaultWidth, drawings::kDefaultHeight, kWhite);
    for (int i = first; i < argc; ++i) {
        const auto press = presses().find(argv[i]);
        if (press == presses().end()) {
            std::fprintf(stderr, "%s: unknown press '%s'\n", argv[0], argv[i]);
            return usage(argv[0]);
        }
        drawings::press(*surface, press->second, defaults, drawings::kDefaultWidth,
                        drawings::kDefaultHeight);
    }
    if (!writeAll(ppmOf(*surface), outPath)) {
        std::perror(outPath != nullptr ? outPath : "standard output");
        return 1;
    }
    return 0;
}
