// A second, plain reading of a settings text, written from the rules summed up at the top of
// src/platform/inifiles.h and sharing no code with IniDocument, so that the fuzz target can hold
// the two against each other. A change to those rules must be made here as well. It is slow
// where IniDocument is fast (it scans the lines for every lookup) and keeps every line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inimodel {

enum class LineKind { Header, Comment, Key, Other };

// One line that is not blank once stripped.
struct Line {
    LineKind kind = LineKind::Other;
    std::string text;  // The stripped line.
    std::string name;  // Header: the section's name, all that stands between the brackets.
    std::string key;   // Key line: the key and the value, each stripped.
    std::string value;
};

struct Text {
    bool utf8Bom = false;
    bool wide = false;  // UTF-16 or UTF-32: nothing in it is read.
    std::vector<Line> lines;
};

Text Read(std::string_view bytes);

bool SameName(std::string_view a, std::string_view b);

// The line a read of key in section sees: in the first section of that name, the first line
// holding the key.
std::optional<std::size_t> FindKeyLine(const Text& text, std::string_view section,
                                       std::string_view key);

// What a read of the key gives, under the conversion rules of inifiles.h.
int32_t ReadInteger(const Text& text, std::string_view section, std::string_view key,
                    int32_t defaultValue);

// Whether the bytes follow the layout every rewrite must have: CR LF after every line, no
// stray CR or LF, no line with blanks or control characters at an end, exactly one empty line
// before each section header but the first and none anywhere else, and the UTF-8 byte-order
// mark at the start exactly when utf8Bom. Returns what is wrong, or nothing.
std::optional<std::string> LayoutFault(std::string_view bytes, bool utf8Bom);

}  // namespace inimodel
