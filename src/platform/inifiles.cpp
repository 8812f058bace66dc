#include "platform/inifiles.h"

#include "platform/filestore.h"

#include "platform/sysutils.h"

#include <algorithm>
#include <string>
#include <utility>


namespace platform {

// ---------------------------------------------------------------------------------------------
// The text: lines, stripping, names and values.

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// Offsets into the text given to NextLine; begin equals end for an empty line.
struct LineSpan {
    std::size_t begin;  // First byte of the line.
    std::size_t end;    // Just past its last byte, before the line break.
};

// Finds the line that starts at pos and moves pos past its line break (CR LF, LF or a lone CR).
bool NextLine(std::string_view text, std::size_t& pos, LineSpan& line) {
    // A break at the very end starts no further line: "a" CR LF is one line, not two.
    if (pos >= text.size()) return false;
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    const auto from = text.begin() + static_cast<std::ptrdiff_t>(pos);
    const auto found = std::find_if(from, text.end(), isBreak);
    const auto brk = static_cast<std::size_t>(found - text.begin());
    line.begin = pos;
    if (brk == text.size()) {
        line.end = text.size();
        pos = text.size();
    } else {
        line.end = brk;
        // CR LF must count as one break, or an empty line would appear between the two bytes. The
        // size test covers a CR that is the last byte. In "a" CR LF "b", brk is 1 and pos becomes
        // 3.
        const bool crlf = text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n';
        pos = brk + (crlf ? 2 : 1);
    }
    return true;
}

std::string_view LineText(std::string_view text, const LineSpan& line) {
    return text.substr(line.begin, line.end - line.begin);
}

bool IsBlankOrControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the <= 0x20 test, so
    // accented letters would be stripped without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
}

// The result is a view into the same bytes, which IndexSections relies on when it turns a name
// back into an offset. A line of blanks gives an empty view.
std::string_view Strip(std::string_view s) {
    while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
    return s;
}

bool HasBlankOrControlAtAnEnd(std::string_view s) {
    return !s.empty() && (IsBlankOrControl(s.front()) || IsBlankOrControl(s.back()));
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the folded name, so that names differing only in case share a hash.
uint64_t NameHash(std::string_view name) {
    uint64_t hash = 14695981039346656037u;
    for (const char c : name) {
        // The unsigned cast keeps a high byte from being sign-extended into the upper bits of the
        // hash. The multiplication wraps modulo 2^64, as FNV-1a intends.
        hash ^= static_cast<unsigned char>(FoldCase(c));
        hash *= 1099511628211u;
    }
    return hash;
}

bool SameName(std::string_view a, std::string_view b) {
    const auto same = [](char x, char y) { return FoldCase(x) == FoldCase(y); };
    // The sizes must be compared first, as std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

// The parts of a stripped line. Only lines that are neither headers nor comments can be keys.
bool IsHeader(std::string_view stripped) {
    // The size test keeps front() and back() off an empty view, and size() - 2 in HeaderName from
    // wrapping below zero.
    return stripped.size() >= 2 && stripped.front() == '[' && stripped.back() == ']';
}

bool IsComment(std::string_view stripped) { return !stripped.empty() && stripped.front() == ';'; }

// Everything between the brackets, as it stands: "[ Colors ]" names " Colors ".
std::string_view HeaderName(std::string_view header) { return header.substr(1, header.size() - 2); }

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// Splits at the first "=" alone: "a = b = c" gives key "a" and value "b = c", and "=5" gives an
// empty key. Both parts are views into the line.
std::optional<KeyValue> SplitKeyLine(std::string_view stripped) {
    if (IsHeader(stripped) || IsComment(stripped)) return std::nullopt;
    const std::size_t eq = stripped.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyValue{Strip(stripped.substr(0, eq)), Strip(stripped.substr(eq + 1))};
}

// The key line that begins at lineBegin, known to be one.
KeyValue KeyLineAt(std::string_view text, std::size_t lineBegin) {
    LineSpan line{};
    // Moves this function's own copy of lineBegin, so the caller's offset stays put.
    NextLine(text, lineBegin, line);
    // Dereferenced without a test: the offsets come from KeysOf, which stores a line only after
    // SplitKeyLine has accepted it.
    return *SplitKeyLine(Strip(LineText(text, line)));
}

std::string_view Unquote(std::string_view value) {
    // Two characters at least, so that a lone quote mark is not taken for both the opening and the
    // closing one.
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return quoted ? value.substr(1, value.size() - 2) : value;
}

// Names that, once written, read back as themselves. A header keeps its name whole, but one
// beginning with a zero byte would, as the first line, make the text look like UTF-16.
bool IsStorableSectionName(std::string_view name) {
    return name.find_first_of("\r\n") == std::string_view::npos && !name.starts_with('\0');
}

// An empty key passes, since "=5" reads back as one. So does a key beginning with "[": the values
// written are decimal, so the line ends in a digit and cannot become a header.
bool IsStorableKey(std::string_view key) {
    return key.find_first_of("\r\n=") == std::string_view::npos && !HasBlankOrControlAtAnEnd(key) &&
           !IsComment(key);
}

// Gives s.size() when nothing but blanks is there, which substr still accepts and turns into an
// empty view.
std::size_t FirstNonBlank(std::string_view s) {
    const auto first = std::find_if_not(s.begin(), s.end(), IsBlankOrControl);
    return static_cast<std::size_t>(first - s.begin());
}

// UTF-16 or UTF-32: a byte-order mark, or the zero byte that follows the first ASCII letter of
// such a text. 8-bit INI text never holds a zero byte there.
bool LooksLikeWideText(std::string_view text) {
    using namespace std::string_view_literals;
    // Zero bytes count as blanks here, so big-endian text is caught as well: in 00 5B 00 43 the
    // first byte kept is 5B, and a zero follows it.
    const std::string_view start = text.substr(FirstNonBlank(text));
    return start.starts_with("\xFF\xFE"sv) || start.starts_with("\xFE\xFF"sv) ||
           (start.size() >= 2 && start[1] == '\0');
}

void AppendLine(std::string& out, std::string_view line) {
    out += line;
    out += kLineEnd;
}

void AppendKeyLine(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += '=';
    AppendLine(out, value);
}

// A template because IniDocument::Entry is private and cannot be named from this namespace.
template <typename Entries>
void AppendEntries(std::string& out, const Entries& entries) {
    for (const auto& entry : entries) AppendKeyLine(out, entry.key, entry.value);
}

// ---------------------------------------------------------------------------------------------
// Values to integers.

int TakeBasePrefix(std::string_view& digits) {
    // The two-character prefixes go first; otherwise the "0" of "0x10" would fall to the decimal
    // default and leave "x10" as the digits. The caller's view is moved past whatever prefix is
    // found.
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        return 16;
    }
    if (digits.empty()) return 10;
    switch (digits.front()) {
        case '$': case 'x': case 'X': digits.remove_prefix(1); return 16;
        case '%': digits.remove_prefix(1); return 2;
        case '&': digits.remove_prefix(1); return 8;
        default: return 10;
    }
}

}  // namespace

std::optional<int32_t> ParseIniInteger(std::string_view value) {
    const Sign sign = TakeSign(value);
    const int base = TakeBasePrefix(value);
    return ParseInt32(value, base, sign);
}

// ---------------------------------------------------------------------------------------------
// IniDocument.

void IniDocument::NameIndex::Add(uint64_t hash, std::size_t item) {
    // Growing before the insert keeps at least half the slots empty, which is what ends the probe
    // loops here and in Find. The first Add makes 16 slots, and the ninth, with 2 * 9 > 16, makes
    // 32. Sizes stay powers of two, as the mask needs.
    if (2 * (count_ + 1) > slots_.size()) {
        std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()), Slot{0, kEmpty});
        old.swap(slots_);
        // Each Add below counts its item again. None of them can grow the table, as it is now
        // twice the old size.
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.item != kEmpty) Add(slot.hash, slot.item);
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].item != kEmpty) i = (i + 1) & mask;
    // Duplicates are not looked for: callers run Find first and add a name just once, which is how
    // the first occurrence wins.
    slots_[i] = Slot{hash, item};
    ++count_;
}

IniDocument IniDocument::Parse(std::string bytes) {
    IniDocument doc;
    doc.bytes_ = std::move(bytes);
    // Marks are looked for where the first line with something in it starts, which is where
    // a rewrite puts them, so that the rewrite of a text is understood as the text was.
    const std::string_view all = doc.bytes_;
    const std::size_t start = FirstNonBlank(all);
    if (all.substr(start).starts_with(kUtf8Bom)) {
        doc.utf8Bom_ = true;
        // Drops blanks before the mark along with it: after a leading CR LF, start is 2 and the
        // text begins at 5. All stored offsets count from here, so this must be set before
        // anything is indexed.
        doc.textBegin_ = start + kUtf8Bom.size();
    }
    if (LooksLikeWideText(doc.Text())) {
        doc.understood_ = false;
        return doc;
    }
    doc.IndexSections();
    // The indexes hold offsets rather than pointers, so they stay right when the document is moved
    // and its string buffer changes address.
    return doc;
}

std::string_view IniDocument::Text() const { return std::string_view(bytes_).substr(textBegin_); }

std::string_view IniDocument::SectionName(std::size_t section) const {
    const TextSection& s = sections_[section];
    return Text().substr(s.nameBegin, s.nameEnd - s.nameBegin);
}

// One pass over the text: remembers the first section of each name and where its body ends.
void IniDocument::IndexSections() {
    const std::string_view text = Text();
    // The section whose body is being read; empty before the first header and inside a repeated
    // section.
    std::optional<std::size_t> open;
    std::size_t pos = 0;
    LineSpan line{};
    while (NextLine(text, pos, line)) {
        const std::string_view stripped = Strip(LineText(text, line));
        if (!IsHeader(stripped)) continue;
        if (open) sections_[*open].bodyEnd = line.begin;
        open.reset();
        const std::string_view name = HeaderName(stripped);
        const uint64_t hash = NameHash(name);
        const auto same = [&](std::size_t section) { return SameName(SectionName(section), name); };
        // A repeated name leaves open empty, so the lines under it fall in no section's body and
        // are never looked up.
        if (sectionIndex_.Find(hash, same)) continue;
        const auto nameBegin = static_cast<std::size_t>(name.data() - text.data());
        open = sections_.size();
        // NextLine has already moved pos past the header, so the body starts there. The second pos
        // is a placeholder until the next header or the end of the text sets bodyEnd.
        sections_.push_back(TextSection{nameBegin, nameBegin + name.size(), pos, pos});
        sectionIndex_.Add(hash, *open);
    }
    if (open) sections_[*open].bodyEnd = text.size();
}

std::optional<std::size_t> IniDocument::FindTextSection(std::string_view name) const {
    const auto same = [&](std::size_t section) { return SameName(SectionName(section), name); };
    return sectionIndex_.Find(NameHash(name), same);
}

std::optional<std::size_t> IniDocument::FindAddedSection(std::string_view name) const {
    for (std::size_t i = 0; i < addedSections_.size(); ++i)
        if (SameName(addedSections_[i].name, name)) return i;
    return std::nullopt;
}

const IniDocument::NameIndex& IniDocument::KeysOf(std::size_t section) const {
    // Finds the cached index or makes an empty one in a single lookup. This const method fills a
    // mutable map, so threads sharing a document need a lock even for reads. A built index never
    // goes stale, because writes leave the text alone.
    const auto [found, isNew] = keyIndexes_.try_emplace(section);
    NameIndex& keys = found->second;
    if (!isNew) return keys;
    // Cut at the end of the body but not at its start, so that the offsets stored below still
    // count from the start of Text(), as FindKeyLine and replacedValues_ expect.
    const std::string_view text = Text().substr(0, sections_[section].bodyEnd);
    std::size_t pos = sections_[section].bodyBegin;
    LineSpan line{};
    while (NextLine(text, pos, line)) {
        const auto kv = SplitKeyLine(Strip(LineText(text, line)));
        if (!kv) continue;
        const uint64_t hash = NameHash(kv->key);
        const auto same = [&](std::size_t at) {
            return SameName(KeyLineAt(text, at).key, kv->key);
        };
        if (!keys.Find(hash, same)) keys.Add(hash, line.begin);
    }
    return keys;
}

// The begin of the first line of section that holds key.
std::optional<std::size_t> IniDocument::FindKeyLine(std::size_t section,
                                                    std::string_view key) const {
    const std::string_view text = Text();
    const auto same = [&](std::size_t at) { return SameName(KeyLineAt(text, at).key, key); };
    return KeysOf(section).Find(NameHash(key), same);
}

std::string_view IniDocument::ValueAt(std::size_t keyLine) const {
    // A written value hides the one in the text. Either way the result is a view into the
    // document's own strings, to be used before the next write.
    const auto replaced = replacedValues_.find(keyLine);
    if (replaced != replacedValues_.end()) return replaced->second;
    return KeyLineAt(Text(), keyLine).value;
}

std::optional<std::string_view> IniDocument::FindValue(std::string_view sectionName,
                                                       std::string_view key) const {
    const auto inAList = [&](const std::vector<Entry>& entries) -> std::optional<std::string_view> {
        for (const Entry& entry : entries)
            if (SameName(entry.key, key)) return entry.value;
        return std::nullopt;
    };
    const auto section = FindTextSection(sectionName);
    // Added sections matter only where the text has no such section. WriteInteger decides in the
    // same order, so a name is never in both places.
    if (!section) {
        const auto added = FindAddedSection(sectionName);
        return added ? inAList(addedSections_[*added].entries) : std::nullopt;
    }
    if (const auto line = FindKeyLine(*section, key)) return ValueAt(*line);
    const auto added = addedKeys_.find(*section);
    return added == addedKeys_.end() ? std::nullopt : inAList(added->second);
}

int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t defaultValue) const {
    if (!understood_) return defaultValue;
    const auto value = FindValue(section, key);
    if (!value) return defaultValue;
    // An invalid value gives the default; a later duplicate of the key is not tried.
    return ParseIniInteger(Unquote(*value)).value_or(defaultValue);
}

bool IniDocument::SetEntry(std::vector<Entry>& entries, std::string_view key, std::string value) {
    for (Entry& entry : entries) {
        if (SameName(entry.key, key)) {
            entry.value = std::move(value);
            return true;
        }
    }
    // Checked only for a new key, since one already in the list passed this test when it was
    // added.
    if (!IsStorableKey(key)) return false;
    entries.push_back(Entry{std::string(key), std::move(value)});
    return true;
}

bool IniDocument::WriteInteger(std::string_view sectionName, std::string_view key, int32_t value) {
    if (!understood_) return false;
    std::string decimal = std::to_string(value);
    if (const auto section = FindTextSection(sectionName)) {
        if (const auto line = FindKeyLine(*section, key)) {
            // Keyed by where the line begins, so a second write to the key replaces the first.
            // Quotes round the old value are not kept.
            replacedValues_[*line] = std::move(decimal);
            return true;
        }
        // A refused key may leave an empty list behind, which reads and Serialize treat like no
        // list.
        return SetEntry(addedKeys_[*section], key, std::move(decimal));
    }
    if (const auto added = FindAddedSection(sectionName))
        return SetEntry(addedSections_[*added].entries, key, std::move(decimal));
    // Both names are tested before the section is added, so a refused key cannot leave a bare
    // header in the output.
    if (!IsStorableSectionName(sectionName) || !IsStorableKey(key)) return false;
    addedSections_.push_back(AddedSection{std::string(sectionName), {}});
    return SetEntry(addedSections_.back().entries, key, std::move(decimal));
}

// Writes the lines of the text in their order, normalized, with the keys added to each section
// at its end. Returns whether a section header was written.
bool IniDocument::SerializeTextLines(std::string& out) const {
    const std::string_view text = Text();
    std::size_t nextSection = 0;  // The next first-of-its-name section of the text.
    std::optional<std::size_t> open;
    const auto closeOpenSection = [&] {
        if (!open) return;
        const auto added = addedKeys_.find(*open);
        if (added != addedKeys_.end()) AppendEntries(out, added->second);
        open.reset();
    };
    bool anySection = false;
    std::size_t pos = 0;
    LineSpan line{};
    while (NextLine(text, pos, line)) {
        const std::string_view stripped = Strip(LineText(text, line));
        if (stripped.empty()) continue;
        if (IsHeader(stripped)) {
            closeOpenSection();
            // sections_ is in text order, so one cursor is enough. In [A] [B] [A] the third header
            // finds no section left, open stays empty, and keys added to A go after the first A's
            // lines.
            if (nextSection < sections_.size() && sections_[nextSection].bodyBegin == pos)
                open = nextSection++;
            if (anySection) out += kLineEnd;
            anySection = true;
            AppendLine(out, stripped);
        } else if (const auto kv = SplitKeyLine(stripped)) {
            // Looked up by the begin of the unstripped line, the same offset KeysOf stored.
            const auto replaced = replacedValues_.find(line.begin);
            const std::string_view value =
                replaced == replacedValues_.end() ? kv->value : std::string_view(replaced->second);
            AppendKeyLine(out, kv->key, value);
        } else {
            AppendLine(out, stripped);
        }
    }
    // No header follows the last section, so its added keys are written here.
    closeOpenSection();
    return anySection;
}

std::string IniDocument::Serialize() const {
    if (!understood_) return bytes_;
    std::string out;
    // Only a guess at the room that added line ends and keys need; a longer result still grows the
    // string.
    out.reserve(bytes_.size() + bytes_.size() / 8 + 256);
    if (utf8Bom_) out += kUtf8Bom;
    bool anySection = SerializeTextLines(out);
    // Added sections follow in the order they were first written. Writing 255 to key "Pen" of
    // "Colors" in an empty document gives "[Colors]" and "Pen=255", each ended by CR LF.
    for (const AddedSection& section : addedSections_) {
        if (anySection) out += kLineEnd;
        anySection = true;
        out += '[';
        out += section.name;
        out += ']';
        out += kLineEnd;
        AppendEntries(out, section.entries);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// TIniFile.

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    // When LoadFile gives nothing, document_ stays empty but understood, so writes are accepted
    // and start a new text.
    if (auto bytes = LoadFile(fileName_)) document_ = IniDocument::Parse(std::move(*bytes));
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                              int32_t defaultValue) const {
    return document_.ReadInteger(section, key, defaultValue);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    // The document takes the value before the file does, and a refusal throws before StoreFile is
    // reached. Each call rewrites the whole file, so many settings cost as many rewrites.
    if (!document_.WriteInteger(section, key, value)) throw EFCreateError(fileName_);
    StoreFile(fileName_, document_.Serialize());
}

}  // namespace platform
