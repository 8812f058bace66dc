// The settings file reader and writer: INI text, integers only, loaded once when the object is
// made and rewritten whole by every write.
//
// IniDocument is the text and its rules, with no file system: it parses any bytes (it never
// throws), answers reads and writes, and serializes back. TIniFile is a thin file wrapper round
// it. Standard library only: this file is part of the core that builds and is tested without Qt.
//
// How a text is read
// - A line ends at CR LF, at LF, and at a lone CR (as old Mac editors wrote), so a lone CR never
//   glues two settings together. Each line is stripped at both ends of blanks and control
//   characters (bytes 0x00 to 0x20 and 0x7F); bytes 0x80 and up are left alone. Nothing else is
//   stripped but key and value around the first "=".
// - A line that begins with "[" and ends with "]" is a section header, "[;x]" included. The
//   section's name is all the text between the two, exactly as it stands: "[ Colors ]" names
//   " Colors " and "[Colors ]" names "Colors ", neither of them "Colors". Such a section is
//   another program's: it is never read from or written into, and a write to "Colors" adds a
//   "[Colors]" at the end.
// - Otherwise a line beginning with ";" is a comment.
// - Otherwise a line holding "=" is a key line: the key is the text before the first "=", the
//   value the text after it, both stripped. A value in a matching pair of double or single
//   quotes is read without them, and nothing inside them is stripped.
// - Other lines (no "=") mean nothing but are kept. So are all lines before the first header;
//   they belong to no section, so a key written there is never read.
// - Section and key names match regardless of the letter case of A to Z only. When a section
//   name occurs twice only the first section is looked in; when a key occurs twice in it, the
//   first one counts.
// - The INI rules that the file shares with other programs say nothing of the following, so
//   this reader keeps the choices it has made:
//   - which bytes end a line (see above: lone CR included);
//   - what a name may hold: any byte but CR and LF, so "[a]b]" names "a]b", and "[a=b]" is a
//     header, not a key line;
//   - text after the "]": it makes the line no header, so "[Colors] ; main colours" fits no
//     rule and the lines after it stay in the section before it;
//   - a line that is only "[]": the header of the section whose name is empty, which ends the
//     section before it and is read under the name "";
//   - lines before the first header, and lines that fit no rule (see above);
//   - texts in a wide encoding (see below).
// - A UTF-8 byte-order mark at the start is skipped and written back. A text in UTF-16 or
//   UTF-32 is not understood: every read gives the default and every write is refused, so the
//   file is never turned into a mix of encodings. Such a text is known by its byte-order mark
//   or, without one, by a zero byte right after its first byte that is not a blank or control
//   character (ASCII in a wide encoding has one there; 8-bit INI text never does). Marks are
//   looked for after any leading blank lines, where a rewrite (which drops those) puts them.
// - Loading takes one pass over the text and indexes the sections by name; the keys of a
//   section are indexed in one pass over it at its first lookup. No copies of names are made,
//   so reads stay linear in the size of the text however it is laid out.
// - The fuzzer's second reader (fuzz/ini_model.h) restates these rules on its own, so that the
//   two can be held against each other: a change to them must be made there as well.
//
// How a value becomes an integer (ParseIniInteger)
// - An optional sign "+" or "-", then an optional base prefix ("$", "0x", "0X", "x", "X" for
//   hexadecimal, "%" for binary, "&" for octal; otherwise decimal, and leading zeros do not make
//   it octal), then one or more digits of that base. Anything else makes the value invalid, and
//   so does an empty value. Any number of leading zeros is fine.
// - Decimal values must lie in -2147483648..2147483647; nothing wraps.
// - Unsigned hexadecimal, binary and octal values may reach FFFFFFFF and are taken as a 32-bit
//   pattern: "$FFFFFFFF" is -1, "$80000000" is -2147483648.
// - A sign turns any base into a plain signed number that must lie in the same range as a
//   decimal one: "-$1" is -1, "-$80000000" is -2147483648, "+$7FFFFFFF" is 2147483647, while
//   "-$FFFFFFFF" and "+$FFFFFFFF" are invalid. A sign means "this number", not "this pattern",
//   so it would be wrong to negate a pattern into something the text does not say.
//
// How a text is written back (Serialize)
// - A key that exists (the one a read sees) gets its new value in place; section and key names
//   keep their letter case. A new key goes at the end of its section (after any comment that
//   ends it), a new section at the end of the text.
// - Every line is written stripped and ended by CR LF; key lines as key "=" value with no
//   blanks; empty lines are dropped, and exactly one empty line goes before every section
//   header but the first (none after the last section). Lines before the first header come
//   first, straight followed by the first header. Comments and lines that fit no rule stay
//   where they were, in order, in their section.
// - Serializing the parsed result of a serialized text gives the same bytes again.
// - A text that is not understood serializes to exactly its own bytes.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// The integer a value text stands for under the rules above, or nothing when it is invalid.
std::optional<int32_t> ParseIniInteger(std::string_view value);

class IniDocument {
public:
    // An empty text: no sections.
    IniDocument() = default;

    // Reads any bytes; never throws (except std::bad_alloc).
    static IniDocument Parse(std::string bytes);

    // The value of key in section as a 32-bit integer, or defaultValue where the section, the
    // key or a valid value is missing.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;

    // Stores value in decimal. Returns false, changing nothing, when the text is not understood,
    // or when a section or key that must be added has a name that could not be read back: one
    // holding CR or LF; for a section, one beginning with a zero byte (as the first line, it
    // would make the text look like UTF-16); for a key, one with blanks or control characters at
    // an end, one holding "=" or one beginning with ";".
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // The whole text, as described above.
    std::string Serialize() const;

    bool IsUnderstood() const { return understood_; }
    bool HasUtf8Bom() const { return utf8Bom_; }

private:
    // Item numbers by the hash of their names, in open addressing. It keeps no names: callers
    // check each candidate against the text, so an index costs 16 bytes a slot and no copies.
    class NameIndex {
    public:
        // The first item stored under hash for which matches(item) holds.
        template <typename Matches>
        std::optional<std::size_t> Find(uint64_t hash, const Matches& matches) const {
            if (slots_.empty()) return std::nullopt;
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t i = hash & mask; slots_[i].item != kEmpty; i = (i + 1) & mask)
                if (slots_[i].hash == hash && matches(slots_[i].item)) return slots_[i].item;
            return std::nullopt;
        }
        void Add(uint64_t hash, std::size_t item);

    private:
        static constexpr std::size_t kEmpty = ~std::size_t{0};
        struct Slot {
            uint64_t hash;
            std::size_t item;
        };
        std::vector<Slot> slots_;  // A power of two in size, at most half full.
        std::size_t count_ = 0;
    };

    struct Entry {
        std::string key;
        std::string value;
    };
    // The first section of each name in the text: where its name lies, and its body, the lines
    // after its header up to the next header. Offsets are into Text().
    struct TextSection {
        std::size_t nameBegin;
        std::size_t nameEnd;
        std::size_t bodyBegin;
        std::size_t bodyEnd;
    };
    struct AddedSection {
        std::string name;
        std::vector<Entry> entries;
    };

    std::string_view Text() const;
    void IndexSections();
    std::string_view SectionName(std::size_t section) const;
    std::optional<std::size_t> FindTextSection(std::string_view name) const;
    std::optional<std::size_t> FindAddedSection(std::string_view name) const;
    const NameIndex& KeysOf(std::size_t section) const;
    std::optional<std::size_t> FindKeyLine(std::size_t section, std::string_view key) const;
    std::string_view ValueAt(std::size_t keyLine) const;
    std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
    static bool SetEntry(std::vector<Entry>& entries, std::string_view key, std::string value);
    bool SerializeTextLines(std::string& out) const;

    std::string bytes_;
    std::size_t textBegin_ = 0;  // After the byte-order mark, if any.
    bool utf8Bom_ = false;
    bool understood_ = true;
    std::vector<TextSection> sections_;
    NameIndex sectionIndex_;  // Numbers in sections_.
    std::unordered_map<std::size_t, std::vector<Entry>> addedKeys_;  // By number in sections_.
    std::vector<AddedSection> addedSections_;
    std::unordered_map<std::size_t, std::string> replacedValues_;  // By begin of the key line.
    // Built at the first lookup in a section, as most sections are never looked in.
    mutable std::unordered_map<std::size_t, NameIndex> keyIndexes_;
};

class TIniFile {
public:
    // Loads the whole file if it exists, as LoadFile does (filestore.h): a missing file reads
    // as empty, one that exists but cannot be read raises EFOpenError.
    explicit TIniFile(std::string fileName);

    // The value of key in section as a 32-bit integer, or defaultValue where the section, the
    // key or a valid value is missing.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;

    // Stores value in decimal and rewrites the whole file through StoreFile (filestore.h): it
    // has reached the disk when this returns, or EFCreateError is raised and the file is as it
    // was before. The new value is kept in the object even when the rewrite fails, so a later
    // write stores it as well. A file that is not understood (UTF-16) or a name that cannot be
    // stored also raises EFCreateError, and the file is not touched.
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    IniDocument document_;
};

}  // namespace platform
