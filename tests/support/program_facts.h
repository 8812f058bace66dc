// What the window tests know of the program from outside: its buttons by their names, the
// message of the link command, and what a close writes into a file that holds none of its keys.
#pragma once

#include "qmw260u1.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

inline const std::string kLinkMessage =
    "A URL has been copied to your clipboard. Do a paste in a browser navigation edit box to go "
    "to related material online.";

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
inline const std::string kFileAfterFirstRun = writtenByClose();

// The eleven buttons under the names the window class gives them.
inline platform::TButton& buttonNamed(TQMW260f1& f, std::string_view name) {
    struct Named {
        std::string_view name;
        platform::TButton TQMW260f1::*button;
    };
    static constexpr Named buttons[] = {
        {"buQuit", &TQMW260f1::buQuit},   {"buOnlineLink", &TQMW260f1::buOnlineLink},
        {"buSomeShapes", &TQMW260f1::buSomeShapes}, {"Button1", &TQMW260f1::Button1},
        {"Button2", &TQMW260f1::Button2}, {"Button3", &TQMW260f1::Button3},
        {"Button4", &TQMW260f1::Button4}, {"Button5", &TQMW260f1::Button5},
        {"Button6", &TQMW260f1::Button6}, {"Button7", &TQMW260f1::Button7},
        {"Button8", &TQMW260f1::Button8},
    };
    for (const Named& b : buttons)
        if (b.name == name) return f.*b.button;
    throw std::invalid_argument("no button " + std::string(name));
}
