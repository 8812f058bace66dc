// Settings texts that the tests of the file, of its text and of the window share: the five
// writes of a close, the file they make from nothing, and a text in UTF-16, which the program
// leaves alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace settings_texts {

// What the program's closing handler writes, in its order.
struct Write {
    std::string section;
    std::string key;
    int32_t value;
};

inline const std::vector<Write> kClosingWrites = {
    {"WindowPosnAndSize", "Width", 580}, {"WindowPosnAndSize", "Height", 436},
    {"WindowPosnAndSize", "Left", 20},   {"WindowPosnAndSize", "Top", 20},
    {"Colors", "BackGroundOfGraph", 16777215},
};

// The first section a close writes: the window's place and size.
inline std::string geometrySection(int32_t width = 580, int32_t height = 436, int32_t left = 20,
                                   int32_t top = 20) {
    return "[WindowPosnAndSize]\r\nWidth=" + std::to_string(width) + "\r\nHeight=" +
           std::to_string(height) + "\r\nLeft=" + std::to_string(left) + "\r\nTop=" +
           std::to_string(top) + "\r\n";
}

// The second: the background colour.
inline std::string coloursSection(int32_t background = 16777215) {
    return "[Colors]\r\nBackGroundOfGraph=" + std::to_string(background) + "\r\n";
}

// A file that a close made from nothing: both sections, one empty line between them.
inline std::string writtenByClose(int32_t width = 580, int32_t height = 436, int32_t left = 20,
                                  int32_t top = 20, int32_t background = 16777215) {
    return geometrySection(width, height, left, top) + "\r\n" + coloursSection(background);
}

// The file after the first run with the default window.
inline const std::string kFirstRunFile = writtenByClose();

// ASCII text in UTF-16, little-endian, with its byte-order mark.
inline std::string Utf16Le(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += {c, '\0'};
    return out;
}

}  // namespace settings_texts
