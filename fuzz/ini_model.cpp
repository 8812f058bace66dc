/*
 * Parses settings text into classified lines, looks integers up in them and checks the layout of
 * rewritten text. Read removes the byte-order mark, tells wide text apart and passes each
 * stripped, non-empty line to Classify; ReadInteger then finds the key's line, unquotes its value
 * and converts it, falling back to the default when a step fails. LayoutFault works on the bytes
 * themselves, because Read discards empty lines and line breaks, but it shares Strip and Classify
 * with Read.
 */
#include "ini_model.h"

#include <algorithm>
#include <climits>

namespace inimodel {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and so count as
    // blank.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
}

std::string_view Strip(std::string_view s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

std::size_t FirstNonBlank(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// The lines between CR LF, LF and lone CR breaks; a break at the very end starts no line.
std::vector<std::string_view> SplitLines(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n') continue;
        lines.push_back(s.substr(begin, i - begin));
        // Skips the LF of a CR LF pair, which would otherwise end a second, empty line.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    if (begin < s.size()) lines.push_back(s.substr(begin));
    return lines;
}

// The text must not be empty, as front() is called on it. The order of the tests settles mixed
// cases: "[a=b]" is a header, ";a=b" a comment, "[a=b" a key line. A key ends at the first "=", so
// "a = b = c" gives key "a" and value "b = c".
Line Classify(std::string_view stripped) {
    Line line;
    line.text = std::string(stripped);
    if (stripped.size() >= 2 && stripped.front() == '[' && stripped.back() == ']') {
        line.kind = LineKind::Header;
        line.name = std::string(stripped.substr(1, stripped.size() - 2));  // Not stripped.
    } else if (stripped.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (const std::size_t eq = stripped.find('='); eq != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.key = std::string(Strip(stripped.substr(0, eq)));
        line.value = std::string(Strip(stripped.substr(eq + 1)));
    }
    return line;
}

// Leading zero bytes count as blank and are skipped, so big-endian UTF-16 without a mark is caught
// too: 00 5B 00 41 starts at 5B and has a zero next.
bool IsWide(std::string_view text) {
    const std::string_view start = text.substr(FirstNonBlank(text));
    return start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF") ||
           (start.size() >= 2 && start[1] == '\0');
}

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Not below any base used, so one comparison in Convert rejects both strange characters and
    // digits too large for the base.
    return 16;
}

// The number a value text stands for, with its magnitude capped far above any valid one.
std::optional<int32_t> Convert(std::string_view s) {
    bool negative = false;
    const bool signed_ = !s.empty() && (s[0] == '+' || s[0] == '-');
    if (signed_) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
        base = 16;
        s.remove_prefix(1);
    } else if (!s.empty() && (s[0] == '%' || s[0] == '&')) {
        base = s[0] == '%' ? 2 : 8;
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    int64_t magnitude = 0;
    for (const char c : s) {
        const int d = Digit(c);
        if (d >= base) return std::nullopt;
        // The cap keeps long digit strings from overflowing: 2^40 times 16 still fits in 64 bits,
        // and a capped value fails either range check below.
        magnitude = std::min<int64_t>(magnitude * base + d, int64_t{1} << 40);
    }
    // Non-decimal text without a sign is taken as a 32-bit pattern, so "0xFFFFFFFF" gives -1,
    // while "+0xFFFFFFFF" meets the signed range check and is refused.
    if (base != 10 && !signed_) {
        if (magnitude > 0xFFFFFFFFll) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    }
    const int64_t number = negative ? -magnitude : magnitude;
    if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(number);
}

// Removes one matching pair; a lone quote stays. Blanks inside the quotes stay too, and make
// Convert refuse the value.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

Text Read(std::string_view bytes) {
    Text text;
    const std::size_t start = FirstNonBlank(bytes);
    if (bytes.substr(start).starts_with(kBom)) {
        text.utf8Bom = true;
        bytes.remove_prefix(start + kBom.size());
    }
    text.wide = IsWide(bytes);
    if (text.wide) return text;
    for (const std::string_view raw : SplitLines(bytes)) {
        const std::string_view stripped = Strip(raw);
        if (!stripped.empty()) text.lines.push_back(Classify(stripped));
    }
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Searches just the first section of that name, where the first matching key wins; a later section
// with the same name is not looked at.
std::optional<std::size_t> FindKeyLine(const Text& text, std::string_view section,
                                       std::string_view key) {
    const std::vector<Line>& lines = text.lines;
    std::size_t i = 0;
    while (i < lines.size() &&
           !(lines[i].kind == LineKind::Header && SameName(lines[i].name, section)))
        ++i;
    // With no such section, i becomes one more than the size and the loop body does not run.
    for (++i; i < lines.size() && lines[i].kind != LineKind::Header; ++i)
        if (lines[i].kind == LineKind::Key && SameName(lines[i].key, key)) return i;
    return std::nullopt;
}

int32_t ReadInteger(const Text& text, std::string_view section, std::string_view key,
                    int32_t defaultValue) {
    if (text.wide) return defaultValue;
    const auto line = FindKeyLine(text, section, key);
    if (!line) return defaultValue;
    return Convert(Unquote(text.lines[*line].value)).value_or(defaultValue);
}

std::optional<std::string> LayoutFault(std::string_view bytes, bool utf8Bom) {
    if (bytes.starts_with(kBom) != utf8Bom) return "the byte-order mark was not kept as it was";
    if (utf8Bom) bytes.remove_prefix(kBom.size());
    if (bytes.empty()) return std::nullopt;
    // Also guarantees that find below meets a break on each turn, so end is never npos.
    if (!bytes.ends_with("\r\n")) return "the last line does not end with CR LF";
    bool seenHeader = false;
    bool previousEmpty = false;
    bool first = true;
    for (std::size_t begin = 0; begin < bytes.size(); first = false) {
        const std::size_t end = bytes.find("\r\n", begin);
        const std::string_view line = bytes.substr(begin, end - begin);
        begin = end + 2;
        if (line.find_first_of("\r\n") != std::string_view::npos) return "a stray CR or LF";
        if (line != Strip(line)) return "a line with blanks or control characters at an end";
        if (line.empty()) {
            if (first || previousEmpty) return "an empty line too many";
            previousEmpty = true;
            continue;
        }
        const Line parsed = Classify(line);
        if (parsed.kind == LineKind::Header) {
            // The first header must have no empty line before it, and a later one must have one:
            // the lines "[A]", "k=1", "", "[B]" pass.
            if (seenHeader != previousEmpty) return "not one empty line before a later header";
            seenHeader = true;
        } else if (previousEmpty) {
            return "an empty line that is not before a header";
        }
        if (parsed.kind == LineKind::Key && line != parsed.key + "=" + parsed.value)
            return "a key line with blanks around its \"=\"";
        previousEmpty = false;
    }
    // An empty line is judged by the line after it, so one at the very end is caught here.
    if (previousEmpty) return "an empty last line";
    return std::nullopt;
}

}  // namespace inimodel
