// What the window tests know of the program from outside: its buttons by their names, the
// message of the link command, and what a close writes into a file that holds none of its keys.
#pragma once

#include "qmw260u1.h"
#include "support/settings_texts.h"

#include <stdexcept>
#include <string>
#include <string_view>

inline const std::string kLinkMessage =
    "A URL has been copied to your clipboard. Do a paste in a browser navigation edit box to go "
    "to related material online.";

using settings_texts::coloursSection;
using settings_texts::geometrySection;
using settings_texts::writtenByClose;

// The file after the first run with the default window.
inline const std::string& kFileAfterFirstRun = settings_texts::kFirstRunFile;

// The eleven buttons under the names the window class gives them.
struct NamedButton {
    std::string_view name;
    platform::TButton TQMW260f1::*button;
};

inline constexpr NamedButton kButtons[] = {
    {"buQuit", &TQMW260f1::buQuit},   {"buOnlineLink", &TQMW260f1::buOnlineLink},
    {"buSomeShapes", &TQMW260f1::buSomeShapes}, {"Button1", &TQMW260f1::Button1},
    {"Button2", &TQMW260f1::Button2}, {"Button3", &TQMW260f1::Button3},
    {"Button4", &TQMW260f1::Button4}, {"Button5", &TQMW260f1::Button5},
    {"Button6", &TQMW260f1::Button6}, {"Button7", &TQMW260f1::Button7},
    {"Button8", &TQMW260f1::Button8},
};

inline platform::TButton& buttonNamed(TQMW260f1& f, std::string_view name) {
    for (const NamedButton& b : kButtons)
        if (b.name == name) return f.*b.button;
    throw std::invalid_argument("no button " + std::string(name));
}
