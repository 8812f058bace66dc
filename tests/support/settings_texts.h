// Settings texts that the core's tests of the file and of its text share: the five writes of a
// close, the file they make from nothing, and a text in UTF-16, which the program leaves alone.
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

inline const std::string kFirstRunFile =
    "[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\nLeft=20\r\nTop=20\r\n\r\n"
    "[Colors]\r\nBackGroundOfGraph=16777215\r\n";

// ASCII text in UTF-16, little-endian, with its byte-order mark.
inline std::string Utf16Le(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += {c, '\0'};
    return out;
}

}  // namespace settings_texts
