// Any bytes as the settings file. Reading the thirteen settings never crashes and gives what a
// plain second reading of the rules gives (ini_model.h); writing the five values that closing
// writes and reading them back gives the written values, leaves every other key, comment and
// line as it was, and lays the text out as a rewrite must; a second identical rewrite changes no
// byte. Reading (and rewriting) take time linear in the size of the file: see linear_time.h.
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ini_model.h"
#include "linear_time.h"
#include "platform/inifiles.h"

namespace {

using platform::IniDocument;

struct Setting {
    std::string_view section;
    std::string_view key;
    int32_t defaultValue;
    bool writtenAtClosing;
};

// The settings in the order the window reads them.
constexpr std::array<Setting, 13> kSettings{{
    {"DrawingArea", "Width", 300, false},
    {"DrawingArea", "Height", 200, false},
    {"WindowPosnAndSize", "Width", 580, true},
    {"WindowPosnAndSize", "Height", 436, true},
    {"WindowPosnAndSize", "Left", 20, true},
    {"WindowPosnAndSize", "Top", 20, true},
    {"Colors", "BackGroundOfGraph", 16777215, true},
    {"Colors", "Point0", 805375, false},
    {"Colors", "Point1", 30386, false},
    {"Colors", "Point2", 45699, false},
    {"Colors", "Line0", 16714804, false},
    {"Colors", "Line1", 16714958, false},
    {"Colors", "Line3", 16746508, false},
}};

using Values = std::array<int32_t, kSettings.size()>;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "settings file fuzzing: %s\n", what);
    std::abort();
}

uint64_t Fnv1a(std::string_view bytes) {
    uint64_t hash = 14695981039346656037u;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return hash;
}

uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

uint64_t SplitMix(uint64_t& state) { return Mix(state += 0x9E3779B97F4A7C15u); }

// The values closing writes, drawn from the input's hash so that the text stays plain INI
// text: half of them from the edges of the range and the defaults, half from anywhere.
Values ValuesToWrite(uint64_t seed) {
    constexpr int32_t kEdges[] = {0, 1, -1, INT32_MIN, INT32_MAX, 16777215, 580, 436, 20, -20};
    Values values{};
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        const uint64_t r = SplitMix(seed);
        values[i] = (r & 1) ? kEdges[(r >> 1) % std::size(kEdges)]
                            : static_cast<int32_t>(static_cast<uint32_t>(r >> 32));
    }
    return values;
}

Values ReadAll(const IniDocument& doc) {
    Values values{};
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        values[i] =
            doc.ReadInteger(kSettings[i].section, kSettings[i].key, kSettings[i].defaultValue);
    return values;
}

Values ReadAll(const inimodel::Text& text) {
    Values values{};
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        values[i] = inimodel::ReadInteger(text, kSettings[i].section, kSettings[i].key,
                                          kSettings[i].defaultValue);
    return values;
}

// What reading gives once closing has written values over what was read.
Values AfterClosing(const Values& read, const Values& written) {
    Values values = read;
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (kSettings[i].writtenAtClosing) values[i] = written[i];
    return values;
}

bool WriteAll(IniDocument& doc, const Values& values) {
    bool all = true;
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (kSettings[i].writtenAtClosing)
            all = doc.WriteInteger(kSettings[i].section, kSettings[i].key, values[i]) && all;
    return all;
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// The lines a rewrite must keep as they were: all but the written keys, and but the headers
// of sections the rewrite added (those whose names the text before did not hold).
std::vector<const inimodel::Line*> KeptLines(const inimodel::Text& text,
                                             const std::set<std::string>& sectionsBefore) {
    std::vector<bool> written(text.lines.size(), false);
    for (const Setting& s : kSettings)
        if (s.writtenAtClosing)
            if (const auto line = inimodel::FindKeyLine(text, s.section, s.key))
                written[*line] = true;
    std::vector<const inimodel::Line*> kept;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const inimodel::Line& line = text.lines[i];
        const bool added =
            line.kind == inimodel::LineKind::Header && !sectionsBefore.contains(Folded(line.name));
        if (!written[i] && !added) kept.push_back(&line);
    }
    return kept;
}

// Key lines lose the blanks around their "="; everything else keeps its stripped text.
bool SameLine(const inimodel::Line& a, const inimodel::Line& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == inimodel::LineKind::Key) return a.key == b.key && a.value == b.value;
    return a.text == b.text;
}

void CheckKeptLines(const inimodel::Text& before, const inimodel::Text& after) {
    std::set<std::string> sectionsBefore;
    for (const inimodel::Line& line : before.lines)
        if (line.kind == inimodel::LineKind::Header) sectionsBefore.insert(Folded(line.name));
    const auto kept = KeptLines(before, sectionsBefore);
    const auto survived = KeptLines(after, sectionsBefore);
    Check(kept.size() == survived.size(), "the rewrite lost or added a line it must keep");
    for (std::size_t i = 0; i < kept.size(); ++i)
        Check(SameLine(*kept[i], *survived[i]), "the rewrite changed a line it must keep");
}

// A text IniDocument does not understand (UTF-16, UTF-32) gives the defaults, refuses every
// write and serializes to its own bytes.
void CheckNotUnderstood(const std::string& bytes, IniDocument doc, const Values& values) {
    Values defaults{};
    for (std::size_t i = 0; i < kSettings.size(); ++i) defaults[i] = kSettings[i].defaultValue;
    Check(ReadAll(doc) == defaults, "a wide text gave something but the defaults");
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        Check(!doc.WriteInteger(kSettings[i].section, kSettings[i].key, values[i]),
              "a write into a wide text was taken");
    Check(doc.Serialize() == bytes, "a wide text did not serialize to its own bytes");
}

void CheckRewrite(IniDocument doc, const inimodel::Text& before, const Values& read,
                  const Values& values) {
    const Values expected = AfterClosing(read, values);
    Check(WriteAll(doc, values), "a write of a setting was refused");
    Check(ReadAll(doc) == expected, "reading after writing did not give the written values");

    const std::string rewritten = doc.Serialize();
    if (const auto fault = inimodel::LayoutFault(rewritten, before.utf8Bom))
        Check(false, fault->c_str());
    const IniDocument reloaded = IniDocument::Parse(rewritten);
    Check(ReadAll(reloaded) == expected, "the rewritten text does not read as written");
    const inimodel::Text after = inimodel::Read(rewritten);
    Check(ReadAll(after) == expected, "the rewritten text does not hold the written values");
    CheckKeptLines(before, after);

    Check(reloaded.Serialize() == rewritten, "serializing a rewritten text changed it");
    IniDocument again = IniDocument::Parse(rewritten);
    Check(WriteAll(again, values), "a second write of a setting was refused");
    Check(again.Serialize() == rewritten, "a second identical rewrite changed the text");
}

// One input in kSampleEvery, chosen by its mixed hash so that a finding replays, is also
// checked for linear time. That check costs as much as some five hundred plain runs, so this
// halves the rate of runs.
constexpr uint64_t kSampleEvery = 512;

std::size_t LoadReadAndRewrite(const std::string& text, const Values& values) {
    IniDocument doc = IniDocument::Parse(text);
    static_cast<void>(ReadAll(doc));
    WriteAll(doc, values);
    return doc.Serialize().size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const uint64_t hash = Fnv1a(bytes);
    const Values values = ValuesToWrite(hash);

    const IniDocument doc = IniDocument::Parse(bytes);
    const inimodel::Text model = inimodel::Read(bytes);
    Check(doc.IsUnderstood() == !model.wide, "the text was taken for the wrong encoding");
    Check(doc.HasUtf8Bom() == model.utf8Bom, "the byte-order mark was missed or imagined");
    const Values read = ReadAll(doc);
    Check(read == ReadAll(model), "reading gave other values than the rules say");

    if (doc.IsUnderstood())
        CheckRewrite(doc, model, read, values);
    else
        CheckNotUnderstood(bytes, doc, values);
    if (Mix(hash) % kSampleEvery == 0)
        lineartime::Check(
            bytes, [&values](const std::string& text) { return LoadReadAndRewrite(text, values); });
    return 0;
}
