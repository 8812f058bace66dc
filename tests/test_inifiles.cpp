// The settings file's text: value conversion, lookup and rewriting. TIniFile on a real file
// system is tested with the file store, in test_filestore.cpp.
#include "platform/inifiles.h"
#include "support/settings_texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace platform;
using namespace std::string_literals;
using settings_texts::kClosingWrites;
using settings_texts::kFirstRunFile;
using settings_texts::Utf16Le;
using settings_texts::Write;

namespace {

// Any bytes, readable in a failure message.
std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // index outside the digit table.
        const auto u = static_cast<unsigned char>(c);
        // The range starts above the space, so blanks show as \x20 and cannot be overlooked. The
        // backslash is escaped too, which keeps a real one apart from the start of an escape.
        if (u >= 0x21 && u < 0x7F && c != '\\') {
            out += c;
        } else {
            static const char* const kHex = "0123456789ABCDEF";
            // The high half of the byte comes first: 0xC9 picks the digits 12 and 9 and gives
            // \xC9.
            out += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Conversion of a value text.

struct ConversionCase {
    // Becomes part of the GoogleTest name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    // A std::string and not a character pointer, because some rows contain zero bytes.
    std::string text;
    std::optional<int32_t> expected;  // Nothing: invalid.
};

// Failure messages name the row.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// Must be defined before the tables that use it: objects in one source file are initialized from
// top to bottom, and the tables would otherwise copy an unbuilt string.
const std::string k300Zeros(300, '0');

// A decimal must fit a signed 32-bit number. An unsigned $, 0x, x, % or & number may fill all 32
// bits and is taken as a pattern, so $FFFFFFFF is -1. With a sign, the digits are a magnitude that
// must fit: -$80000000 is the smallest number, while -$80000001 and +$FFFFFFFF are invalid. Blanks
// are not stripped here, so " 12" is invalid; stripping belongs to the line parser.
const ConversionCase kConversions[] = {
    {"Zero", "0", 0},
    {"Decimal", "580", 580},
    {"PlusSign", "+5", 5},
    {"MinusSign", "-5", -5},
    {"MinusZero", "-0", 0},
    {"LargestInt32", "2147483647", INT32_MAX},
    {"SmallestInt32", "-2147483648", INT32_MIN},
    {"JustAboveInt32", "2147483648", std::nullopt},
    {"JustBelowInt32", "-2147483649", std::nullopt},
    {"TwoToThe32DoesNotWrap", "4294967296", std::nullopt},
    {"TwoToThe32PlusFiveDoesNotWrap", "4294967301", std::nullopt},
    {"TwentyDigits", "99999999999999999999", std::nullopt},
    {"LeadingZerosAreNotOctal", "0017", 17},
    {"LeadingZeroBeforeEight", "08", 8},
    {"ThreeHundredLeadingZeros", k300Zeros + "436", 436},
    {"ThreeHundredLeadingZerosHex", "$" + k300Zeros + "FFFFFFFF", -1},
    {"DollarHex", "$FFFFFF", 16777215},
    {"DollarHexLowerCase", "$ffffff", 16777215},
    {"PureRedAsDollarHex", "$0000FF", 255},
    {"PureRedAsZeroXHex", "0xFF", 255},
    {"ZeroCapitalXHex", "0XfF", 255},
    {"LoneXHex", "xFF", 255},
    {"LoneCapitalXHex", "XFF", 255},
    {"Binary", "%101", 5},
    {"Octal", "&17", 15},
    {"HexAllOnesIsMinusOne", "$FFFFFFFF", -1},
    {"HexTopBitIsSmallest", "$80000000", INT32_MIN},
    {"HexAbove32Bits", "$100000000", std::nullopt},
    {"BinaryThirtyTwoOnes", "%" + std::string(32, '1'), -1},
    {"BinaryThirtyThreeBits", "%1" + std::string(32, '0'), std::nullopt},
    {"OctalAllOnes", "&37777777777", -1},
    {"OctalAbove32Bits", "&40000000000", std::nullopt},
    {"MinusHexOne", "-$1", -1},
    {"MinusZeroXHex", "-0x10", -16},
    {"PlusBinary", "+%11", 3},
    {"MinusHexSmallest", "-$80000000", INT32_MIN},
    {"MinusHexBelowSmallest", "-$80000001", std::nullopt},
    {"MinusHexAllOnesIsNotAPattern", "-$FFFFFFFF", std::nullopt},
    {"PlusHexAllOnesIsNotAPattern", "+$FFFFFFFF", std::nullopt},
    {"PlusHexLargest", "+$7FFFFFFF", INT32_MAX},
    {"Empty", "", std::nullopt},
    {"SignOnly", "-", std::nullopt},
    {"PlusOnly", "+", std::nullopt},
    {"DollarOnly", "$", std::nullopt},
    {"ZeroXOnly", "0x", std::nullopt},
    {"XOnly", "x", std::nullopt},
    {"PercentOnly", "%", std::nullopt},
    {"AmpersandOnly", "&", std::nullopt},
    {"BinaryDigitTwo", "%102", std::nullopt},
    {"OctalDigitEight", "&18", std::nullopt},
    {"HexDigitG", "$1G", std::nullopt},
    {"LettersAfterDigits", "12abc", std::nullopt},
    {"HexLettersInDecimal", "1F", std::nullopt},
    {"InnerBlank", "1 2", std::nullopt},
    {"LeadingBlank", " 12", std::nullopt},
    {"TrailingBlank", "12 ", std::nullopt},
    {"InnerNul", "3\0"s "00", std::nullopt},
    {"BlankAfterSign", "- 1", std::nullopt},
    {"TwoSigns", "--1", std::nullopt},
    {"SignAfterPrefix", "$-1", std::nullopt},
    {"TwoPrefixes", "0x$1", std::nullopt},
    {"PrefixAfterZeros", "00x10", std::nullopt},
    {"DecimalPoint", "1.0", std::nullopt},
    {"Exponent", "1e3", std::nullopt},
    {"CBinaryPrefixIsNotOne", "0b101", std::nullopt},
    {"FullWidthDigit", "\xEF\xBC\x91", std::nullopt},
};

// One instance for each row of kConversions.
class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, FollowsTheRules) {
    // Compares optionals, so an invalid text must give nothing at all; a result of 0 would not
    // pass for it.
    EXPECT_EQ(ParseIniInteger(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, Conversion, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Reading a text.

struct ReadCase {
    const char* name;
    std::string text;
    std::string section;
    std::string key;
    // When it equals the default, the row says that no valid value was found, whatever the cause.
    int32_t expected;  // The default passed is always -7.
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// No row stores -7 as a value, so reading it always means that the default was used.
constexpr int32_t kDefault = -7;

// Only for ASCII text, where the high byte of each character is zero. The braces append exactly
// two characters; appending a string literal that starts with a zero byte would add nothing.
std::string Utf16Be(std::string_view ascii) {
    std::string out = "\xFE\xFF";
    for (char c : ascii) out += {'\0', c};
    return out;
}

// The first section of the name and the first key in it decide, even when the value is bad:
// "k=bad" before "k=2" gives the default. Lines lose blanks and control characters at both ends,
// and are split at the first "=". One matching pair of quotes is removed, but blanks inside it
// stay and spoil the number. A zero byte right after the first character marks UTF-16, which gives
// defaults throughout; a zero byte at the end of the first line does not.
const ReadCase kReads[] = {
    {"PlainKey", "[S]\r\nk=5\r\n", "S", "k", 5},
    {"MissingSection", "[S]\r\nk=5\r\n", "T", "k", kDefault},
    {"MissingKey", "[S]\r\nk=5\r\n", "S", "j", kDefault},
    {"EmptyText", "", "S", "k", kDefault},
    {"EmptyValue", "[S]\nk=\n", "S", "k", kDefault},
    {"InvalidValue", "[S]\nk=5px\n", "S", "k", kDefault},
    {"LineWithoutEquals", "[S]\nk\n", "S", "k", kDefault},
    {"LineWithoutEqualsIsSkipped", "[S]\nnonsense here\nk=5\n", "S", "k", 5},
    {"SectionCaseIgnored", "[colors]\nk=5\n", "COLORS", "k", 5},
    {"KeyCaseIgnored", "[S]\nbackgroundofgraph=5\n", "S", "BackGroundOfGraph", 5},
    {"OnlyAToZFold", "[S]\n@=5\n", "S", "`", kDefault},
    {"BracketIsNotBrace", "[S]\na[=5\n", "S", "a{", kDefault},
    {"NonAsciiCaseNotFolded", "[\xC3\x89]\nk=5\n", "\xC3\xA9", "k", kDefault},
    {"NonAsciiNameMatchesItself", "[\xC3\x89]\nk=5\n", "\xC3\x89", "k", 5},
    {"FirstOfDuplicateKeys", "[S]\nk=1\nk=2\n", "S", "k", 1},
    {"FirstOfDuplicateKeysEvenIfInvalid", "[S]\nk=bad\nk=2\n", "S", "k", kDefault},
    {"FirstOfDuplicateSections", "[S]\nk=1\n[s]\nk=2\n", "S", "k", 1},
    {"KeyOnlyInSecondDuplicateSection", "[S]\nj=1\n[S]\nk=2\n", "S", "k", kDefault},
    {"KeyInLaterOtherSection", "[S]\nj=1\n[T]\nk=2\n", "S", "k", kDefault},
    {"BlanksAroundEverything", "  [S]  \n \t k \t = \t 5 \t \n", "S", "k", 5},
    {"ControlCharsAtLineEnds", "\x01[S]\x7F\n\x02k=5\x1B\n", "S", "k", 5},
    {"BlanksInsideHeaderAreNotStripped", "[ S ]\nk=5\n", "S", "k", kDefault},
    {"BlanksInsideHeaderArePartOfTheName", "[ S ]\nk=5\n", " S ", "k", 5},
    {"BlankBracketsAreNotTheEmptyName", "[ ]\nk=5\n", "", "k", kDefault},
    {"BlankInsideKeyName", "[S]\nmy key=5\n", "S", "my key", 5},
    {"TextAfterHeaderIsNoHeader", "[S] ; main\nk=5\n", "S", "k", kDefault},
    {"SplitAtFirstEquals", "[S]\na=b=5\n", "S", "a", kDefault},
    {"KeyCannotHoldEquals", "[S]\na=b=5\n", "S", "a=b", kDefault},
    {"ValueStartingWithEquals", "[S]\nk==5\n", "S", "k", kDefault},
    {"EmptyKeyName", "[S]\n=5\n", "S", "", 5},
    {"EmptySectionName", "[]\nk=5\n", "", "k", 5},
    {"DoubleQuotes", "[S]\nk=\"300\"\n", "S", "k", 300},
    {"SingleQuotes", "[S]\nk='$FF'\n", "S", "k", 255},
    {"MismatchedQuotes", "[S]\nk=\"300'\n", "S", "k", kDefault},
    {"OneQuoteOnly", "[S]\nk=\"300\n", "S", "k", kDefault},
    {"BlanksInsideQuotes", "[S]\nk=\" 300\"\n", "S", "k", kDefault},
    {"TrailingBlankInsideQuotes", "[S]\nk='300 '\n", "S", "k", kDefault},
    {"EmptyQuotes", "[S]\nk=\"\"\n", "S", "k", kDefault},
    {"OnlyOnePairRemoved", "[S]\nk=\"\"300\"\"\n", "S", "k", kDefault},
    {"QuotedKeyIsNotUnquoted", "[S]\n\"k\"=5\n", "S", "k", kDefault},
    {"NulInsideValue", "[S]\nk=3\0"s "00\n", "S", "k", kDefault},
    {"NulAtLineEndIsStripped", "[S]\nk=300\0\n"s, "S", "k", 300},
    {"NulInsideKey", "[S]\nk\0x=5\n"s, "S", "k", kDefault},
    {"ThreeHundredLeadingZeros", "[S]\nk=" + k300Zeros + "5\n", "S", "k", 5},
    {"DecimalOutOfRange", "[S]\nk=2147483648\n", "S", "k", kDefault},
    {"HexPattern", "[S]\nk=$FFFFFFFF\n", "S", "k", -1},
    {"SemicolonSectionIsASection", "[;x]\nk=5\n", ";x", "k", 5},
    {"SemicolonLineIsAComment", "[S]\n;k=5\n", "S", "k", kDefault},
    {"IndentedSemicolonLineIsAComment", "[S]\n  ;k=5\n", "S", "k", kDefault},
    {"CommentedHeaderIsNoHeader", "[S]\n;[T]\nk=5\n", "S", "k", 5},
    {"CommentedHeaderHidesNothing", "[S]\n;[T]\nk=5\n", "T", "k", kDefault},
    {"HashLineIsAKeyLine", "[S]\n#k=5\n", "S", "#k", 5},
    {"KeyBeforeFirstSectionIsInNone", "k=5\n[S]\nj=1\n", "S", "k", kDefault},
    {"KeyBeforeFirstSectionIsNotInEmptyName", "k=5\n[S]\n", "", "k", kDefault},
    {"LfLineBreaks", "[S]\nj=1\nk=5", "S", "k", 5},
    {"LoneCrIsALineBreak", "[S]\rj=1\rk=5\r", "S", "k", 5},
    {"LoneCrBeforeHeader", "[T]\rk=1\r[S]\rk=5", "S", "k", 5},
    {"MixedLineBreaks", "[T]\r\nk=1\r[S]\n\r\r\nk=5", "S", "k", 5},
    {"Utf8BomIsSkipped", "\xEF\xBB\xBF[S]\r\nk=5\r\n", "S", "k", 5},
    {"Utf8BomAfterBlankLines", "\r\n \n\xEF\xBB\xBF[S]\r\nk=5\r\n", "S", "k", 5},
    {"Utf16BomAfterBlankLines", "\n" + Utf16Le("[S]\r\nk=5\r\n"), "S", "k", kDefault},
    {"SecondBomIsText", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nk=5\r\n", "S", "k", kDefault},
    {"Utf16LeIsNotUnderstood", Utf16Le("[S]\r\nk=5\r\n"), "S", "k", kDefault},
    {"Utf16BeIsNotUnderstood", Utf16Be("[S]\r\nk=5\r\n"), "S", "k", kDefault},
    {"Utf16LeWithoutBomIsNotUnderstood", Utf16Le("[S]\r\nk=5\r\n").substr(2), "S", "k", kDefault},
    {"Utf16BeWithoutBomIsNotUnderstood", Utf16Be("[S]\r\nk=5\r\n").substr(2), "S", "k", kDefault},
    {"Utf32LeIsNotUnderstood", "\xFF\xFE\0\0[\0\0\0S\0\0\0]\0\0\0\n\0\0\0"s, "S", "", kDefault},
    {"NulLaterInTheFirstLineIsNoSign", "[S]\0\nk=5\n"s, "S", "k", 5},
    {"NulAfterFirstLetterIsASign", "\r\n \0[\0S]\nk=5\n"s, "S", "k", kDefault},
    {"Line3IsTheThirdLineColour", "[Colors]\nLine2=1\nLine3=$0000FF\n", "Colors", "Line3", 255},
};

class Reading : public ::testing::TestWithParam<ReadCase> {};

// Runs the full path from raw bytes through parsing and lookup to conversion.
TEST_P(Reading, GivesTheValueOrTheDefault) {
    const ReadCase& c = GetParam();
    const IniDocument doc = IniDocument::Parse(c.text);
    EXPECT_EQ(doc.ReadInteger(c.section, c.key, kDefault), c.expected);
}

// A rewrite must not change what any read gives.
TEST_P(Reading, GivesTheSameAfterARewrite) {
    const ReadCase& c = GetParam();
    // Nothing is written between the two parses, yet serializing still changes line breaks and
    // blank lines. Both parses must agree on what a key means, including rows that expect the
    // default.
    const IniDocument doc = IniDocument::Parse(IniDocument::Parse(c.text).Serialize());
    EXPECT_EQ(doc.ReadInteger(c.section, c.key, kDefault), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Reading, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

// Names match across the letter case of every letter from A to Z, and of nothing else: each
// byte stands inside a section and a key name, which are looked up and written as they stand
// and with the byte's case bit (0x20) flipped. That turns a letter into the same letter in the
// other case, and any other byte into another character ("@" and "`", "[" and "{", 0xC9 and
// 0xE9).
TEST(Reading, NamesMatchAcrossTheCaseOfEveryLetterAndNothingElse) {
    // The counter is an int because a char could not hold the end value of 256.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if (c == '\r' || c == '\n' || c == '=') continue;  // They end a line or a key.
        // For example, "A" is 0x41 and becomes 0x61, "a", while "@" is 0x40 and becomes 0x60, a
        // backquote.
        const char flipped = static_cast<char>(b ^ 0x20);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // The byte stands between two letters, so it is neither stripped as a blank at an end nor
        // taken as the start of a comment.
        const std::string section = "a"s + c + "z";
        const std::string key = "k"s + c + "q";
        const std::string otherSection = "a"s + flipped + "z";
        const std::string otherKey = "k"s + flipped + "q";
        // Names the byte in any failure below, in readable form even when it is a control
        // character.
        SCOPED_TRACE("byte " + Escaped(std::string(1, c)));
        IniDocument doc = IniDocument::Parse("[" + section + "]\n" + key + "=5\n");
        EXPECT_EQ(doc.ReadInteger(section, key, kDefault), 5);
        // Section and key are tried separately, so a fault in comparing one of them is not hidden
        // by the other.
        EXPECT_EQ(doc.ReadInteger(otherSection, key, kDefault), letter ? 5 : kDefault);
        EXPECT_EQ(doc.ReadInteger(section, otherKey, kDefault), letter ? 5 : kDefault);
        // Some storable bytes flip into one that is not: "-" (0x2D) into a carriage return, "*"
        // (0x2A) into a line feed and 0x1D into "=". The reads above still apply to them, the
        // write does not.
        if (flipped == '\r' || flipped == '\n' || flipped == '=') continue;  // Not storable.
        ASSERT_TRUE(doc.WriteInteger(otherSection, otherKey, 6));
        // For a letter the write finds the existing key and replaces 5 with 6 under the old
        // spelling. For any other byte the old section stays at 5 and a new one is added after a
        // blank line.
        const std::string original = "[" + section + "]\r\n" + key + "=";
        EXPECT_EQ(doc.Serialize(), letter ? original + "6\r\n"
                                          : original + "5\r\n\r\n[" + otherSection + "]\r\n" +
                                                otherKey + "=6\r\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Writing a text: input and writes give exact bytes.

struct RewriteCase {
    const char* name;
    std::string text;
    // Applied in this order, which also sets the order of newly added keys.
    std::vector<Write> writes;
    // The whole text after the writes, compared byte for byte, so line breaks and blank lines
    // count.
    std::string expected;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

// Line breaks become CR LF, and blank lines give way to a single one between sections, with none
// between leading text and the first header. Blanks around "=" go, while the quotes of untouched
// values stay. A written key keeps its spelling and place; a new one goes after the last line of
// its section, comments included, and a new section goes to the end. In the hand-edited row "left
// = '5'" becomes "left=20", and Height and Top follow it because they were missing.
const RewriteCase kRewrites[] = {
    {"FirstRunWithoutFile", "", kClosingWrites, kFirstRunFile},
    {"HandEditedFileKeepsEverythingElse",
     "; QMW260 settings\n"
     "[DrawingArea]\n"
     "Width = 640\n"
     "Height=480\n"
     "\n"
     "[windowposnandsize]\n"
     "WIDTH=100\n"
     "; the window's left edge\n"
     "left = '5'\n"
     "\n\n"
     "[Colors]\n"
     "Point0=$0000FF\n"
     "Line3 = \"0xFF\"\n"
     "stray words\n",
     kClosingWrites,
     "; QMW260 settings\r\n"
     "[DrawingArea]\r\n"
     "Width=640\r\n"
     "Height=480\r\n"
     "\r\n"
     "[windowposnandsize]\r\n"
     "WIDTH=580\r\n"
     "; the window's left edge\r\n"
     "left=20\r\n"
     "Height=436\r\n"
     "Top=20\r\n"
     "\r\n"
     "[Colors]\r\n"
     "Point0=$0000FF\r\n"
     "Line3=\"0xFF\"\r\n"
     "stray words\r\n"
     "BackGroundOfGraph=16777215\r\n"},
    {"Utf8BomKept", "\xEF\xBB\xBF[S]\nk=1\n", {{"S", "k", 2}}, "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
    {"Utf8BomKeptForEmptyText", "\xEF\xBB\xBF", {{"S", "k", 2}}, "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
    {"Utf8BomAfterBlankLinesGoesFirst", "\n\xEF\xBB\xBF[S]\nk=1\n", {{"S", "k", 2}},
     "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
    {"SecondBomStaysText", "\xEF\xBB\xBF\xEF\xBB\xBF\n", {{"S", "k", 2}},
     "\xEF\xBB\xBF\xEF\xBB\xBF\r\n[S]\r\nk=2\r\n"},
    {"NoBomAdded", "[S]\nk=1\n", {{"S", "k", 2}}, "[S]\r\nk=2\r\n"},
    {"LineBreaksBecomeCrLf", "[S]\nj=1\r\rk=1\r[T]\r\nm=3", {{"S", "k", 2}},
     "[S]\r\nj=1\r\nk=2\r\n\r\n[T]\r\nm=3\r\n"},
    {"NamesKeepTheirCase", "[colors]\nbackgroundofgraph=0\n", {{"Colors", "BackGroundOfGraph", 5}},
     "[colors]\r\nbackgroundofgraph=5\r\n"},
    {"FirstDuplicateKeyWritten", "[S]\nk=1\nk=2\n", {{"S", "k", 9}}, "[S]\r\nk=9\r\nk=2\r\n"},
    {"FirstDuplicateSectionWritten", "[S]\nk=1\n[s]\nk=3\nj=4\n", {{"S", "j", 7}},
     "[S]\r\nk=1\r\nj=7\r\n\r\n[s]\r\nk=3\r\nj=4\r\n"},
    {"NewKeyAtEndOfItsSection", "[A]\nx=1\n;about B\n[B]\ny=2\n", {{"a", "z", 3}},
     "[A]\r\nx=1\r\n;about B\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
    {"NewKeysInWriteOrder", "[A]\n", {{"A", "x", 1}, {"A", "y", 2}, {"A", "X", 3}},
     "[A]\r\nx=3\r\ny=2\r\n"},
    {"NewSectionAtEnd", "[A]\nx=1\n", {{"B", "y", 2}}, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
    {"BlankLinesNormalized", "\n\n[A]\n\n\nx=1\n\n\n\n[B]\n\n", {{"B", "y", 1}},
     "[A]\r\nx=1\r\n\r\n[B]\r\ny=1\r\n"},
    {"TextBeforeFirstSectionStaysFirst", "junk line\nk=5\n[A]\nx=1", {{"A", "x", 2}},
     "junk line\r\nk=5\r\n[A]\r\nx=2\r\n"},
    {"KeyBeforeFirstSectionIsNotWritten", "k=5\n", {{"", "k", 6}}, "k=5\r\n[]\r\nk=6\r\n"},
    {"CommentOnlyTextThenNewSection", "; hello\n", {{"S", "k", 1}}, "; hello\r\n[S]\r\nk=1\r\n"},
    {"LinesWithoutEqualsStayInPlace", "[A]\nword\nx=1\nmore words\n", {{"A", "x", 2}},
     "[A]\r\nword\r\nx=2\r\nmore words\r\n"},
    {"EndsStrippedInsideKept", " \t[A] \n  x  =  \" 1 \"  \x01\n", {{"A", "y", 2}},
     "[A]\r\nx=\" 1 \"\r\ny=2\r\n"},
    {"QuotedValueReplaced", "[A]\nx='5'\n", {{"A", "x", 6}}, "[A]\r\nx=6\r\n"},
    {"SemicolonSection", "[;x]\nk=1\n", {{";x", "k", 2}}, "[;x]\r\nk=2\r\n"},
    {"CommentWithEqualsIsNotAKey", "[A]\n;x=1\n", {{"A", "x", 2}}, "[A]\r\n;x=1\r\nx=2\r\n"},
    {"NegativeValues", "", {{"A", "x", -1}, {"A", "y", INT32_MIN}},
     "[A]\r\nx=-1\r\ny=-2147483648\r\n"},
    {"NulBytesKeptInOtherLines", "[A]\nn=1\0" "2\nx=1\n"s, {{"A", "x", 2}},
     "[A]\r\nn=1\0" "2\r\nx=2\r\n"s},
    {"EqualsWithoutKey", "[A]\n=1\n", {{"A", "", 2}}, "[A]\r\n=2\r\n"},
    {"SameWriteTwice", "[A]\nx=1\n", {{"A", "x", 5}, {"A", "x", 5}}, "[A]\r\nx=5\r\n"},
};

class Rewriting : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Rewriting, GivesTheExactBytes) {
    const RewriteCase& c = GetParam();
    IniDocument doc = IniDocument::Parse(c.text);
    // Stops at the first refused write, since the comparison of bytes would then only report a
    // consequence of it.
    for (const Write& w : c.writes) ASSERT_TRUE(doc.WriteInteger(w.section, w.key, w.value));
    EXPECT_EQ(doc.Serialize(), c.expected);
}

// Starts from the expected result, where each written key already exists. The writes must now
// replace and never add, or the file would grow with each close.
TEST_P(Rewriting, SecondIdenticalRewriteChangesNothing) {
    const RewriteCase& c = GetParam();
    IniDocument doc = IniDocument::Parse(c.expected);
    for (const Write& w : c.writes) ASSERT_TRUE(doc.WriteInteger(w.section, w.key, w.value));
    EXPECT_EQ(doc.Serialize(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Rewriting, ::testing::ValuesIn(kRewrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rewriting, WrittenValuesReadBack) {
    // A document built without any text stands for a settings file that does not exist yet.
    IniDocument doc;
    for (const Write& w : kClosingWrites) ASSERT_TRUE(doc.WriteInteger(w.section, w.key, w.value));
    const IniDocument reread = IniDocument::Parse(doc.Serialize());
    for (const Write& w : kClosingWrites) {
        // Reads from the document just written and from its parsed text, which tells a fault in
        // writing from one in serializing or parsing.
        EXPECT_EQ(doc.ReadInteger(w.section, w.key, kDefault), w.value) << w.key;
        EXPECT_EQ(reread.ReadInteger(w.section, w.key, kDefault), w.value) << w.key;
    }
}

// Names that would not read back as themselves are refused, and nothing changes.
TEST(Rewriting, RefusesNamesThatCannotBeReadBack) {
    // Written out, "k=x" would split at its "=", ";k" would be a comment, " k" would lose its
    // blank and a line break would cut the line. "\0A" would put a zero byte straight after the
    // bracket, which at the start of a text is a sign of UTF-16.
    const Write refused[] = {{"A\nB", "k", 1}, {"\0A"s, "k", 1}, {"A\r", "k", 1},
                             {"A", "k=x", 1},  {"A", ";k", 1},    {"A", " k", 1},
                             {"A", "k\n", 1},  {"New", "k\r", 1}, {"New", "", 1}};
    for (const Write& w : refused) {
        IniDocument doc = IniDocument::Parse("[A]\nx=1\n");
        // The last row is the exception: an empty key is stored as "=1" and reads back as the
        // empty name, so it must be accepted.
        const bool storable = w.section == "New" && w.key.empty();
        const std::string row = Escaped(w.section + "|" + w.key);
        EXPECT_EQ(doc.WriteInteger(w.section, w.key, w.value), storable) << row;
        if (!storable) {
            // The unchanged text also shows that a refused key does not leave its new section
            // behind: the row with "New" and a bad key must add no header.
            EXPECT_EQ(doc.Serialize(), "[A]\r\nx=1\r\n") << row;
        }
    }
}

// Nothing strips the inside of a header, so a section name with blanks or control characters
// at its ends is written as it is and read back as itself, never as the name without them.
TEST(Rewriting, SectionNamesAreStoredAsTheyAre) {
    // The s suffixes matter for "A\0", whose zero byte would otherwise be cut off. "A]" is written
    // as "[A]]" and reads back whole, because the name runs up to the last bracket.
    for (const std::string& name : {" A"s, "A\t"s, " A "s, "\x01"s, "A\0"s, "A]"s, "[A"s}) {
        IniDocument doc = IniDocument::Parse("[A]\nx=1\n");
        ASSERT_TRUE(doc.WriteInteger(name, "k", 1)) << Escaped(name);
        EXPECT_EQ(doc.Serialize(), "[A]\r\nx=1\r\n\r\n[" + name + "]\r\nk=1\r\n") << Escaped(name);
        const IniDocument reread = IniDocument::Parse(doc.Serialize());
        EXPECT_EQ(reread.ReadInteger(name, "k", kDefault), 1) << Escaped(name);
        // The existing [A] must not have received the key, which would happen if the names were
        // stripped before being compared.
        EXPECT_EQ(reread.ReadInteger("A", "k", kDefault), kDefault) << Escaped(name);
    }
}

TEST(Rewriting, TextInUtf16IsLeftAlone) {
    const std::string le = Utf16Le("[S]\r\nk=5\r\n");
    // The last two lack the byte-order mark. Cutting three bytes also removes the first
    // character's low byte, so that text starts with a zero byte and must be recognized all the
    // same.
    for (const std::string& text : {le, Utf16Be("[S]\r\nk=5\r\n"), le.substr(2), le.substr(3)}) {
        IniDocument doc = IniDocument::Parse(text);
        EXPECT_FALSE(doc.IsUnderstood());
        EXPECT_FALSE(doc.WriteInteger("S", "k", 6));
        // The bytes come back exactly as they were, without the usual change of line breaks, so
        // the text of a file in this encoding is not damaged.
        EXPECT_EQ(doc.Serialize(), text);
    }
}

// Random texts made of the characters that matter, with a few writes each: parsing never
// fails, a refused write changes nothing, a write reads back, and a rewrite keeps every read
// and comes out the same when made again.
TEST(Rewriting, RandomTextsKeepTheirReadsAndSettle) {
    // The s suffix keeps the part after the zero byte. The bytes of the UTF-8 and UTF-16 marks are
    // included, so that whole and broken marks turn up.
    const std::string alphabet = "[]=;\r\n \t\"'$x%&-+0159aAsSkK\0\x7F\xEF\xBB\xBF\xFF\xFE"s;
    const std::vector<std::string> sections = {"S", "s", "A", "", " S", ";x", "S]", "[S"};
    // "=" and ";" cannot be stored as keys, so the branch for refused writes is exercised as well.
    const std::vector<std::string> keys = {"k", "K", "a", "", "k k", "=", "\"k\"", "[k", ";"};
    // The fixed seed and the direct use of the generator's numbers, without a distribution, give
    // the same texts on each run and with each standard library.
    std::mt19937 random(260);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        // Between 0 and 59 characters, so the empty text is among the inputs.
        const auto length = random() % 60;
        for (unsigned i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        // A complete mark at the very start would rarely come up by chance, so every seventh text
        // gets one.
        if (round % 7 == 0) text = "\xEF\xBB\xBF" + text;

        IniDocument doc = IniDocument::Parse(text);
        for (unsigned writes = random() % 4; writes > 0; --writes) {
            const std::string& section = sections[random() % sections.size()];
            const std::string& key = keys[random() % keys.size()];
            // The conversion covers the whole signed range, negative values included.
            const auto value = static_cast<int32_t>(random());
            // Taken again before each write, since an earlier write in the same round may have
            // changed the text.
            const std::string before = doc.Serialize();
            if (doc.WriteInteger(section, key, value)) {
                // The write and the read must choose the same section and key, even when the
                // random text holds duplicates.
                ASSERT_EQ(doc.ReadInteger(section, key, kDefault), value) << Escaped(text);
            } else {
                // Compares the serialized form, because the original text may differ from it in
                // line breaks alone.
                ASSERT_EQ(doc.Serialize(), before) << Escaped(text);
            }
        }
        const std::string once = doc.Serialize();
        const IniDocument reread = IniDocument::Parse(once);
        // One rewrite must reach the final form: serializing it again may not move a blank line or
        // a mark.
        ASSERT_EQ(reread.Serialize(), once) << Escaped(text);
        // Tries all 72 pairs of names, so a write that disturbed another section or key is noticed
        // too.
        for (const auto& s : sections)
            for (const auto& k : keys)
                ASSERT_EQ(reread.ReadInteger(s, k, kDefault), doc.ReadInteger(s, k, kDefault))
                    << Escaped(text) << " " << Escaped(s + "|" + k);
    }
}

// ---------------------------------------------------------------------------------------------
// Hand-edited headers: what a file gives when read, and its bytes after the five writes of a
// close. A section is the program's only when its header names it exactly (letter case aside);
// any other section and its lines stay as they are, and the program's own is added at the end.

struct Lookup {
    std::string section;
    std::string key;
    int32_t expected;  // The default passed is always -7.
};

struct HandEditCase {
    const char* name;
    std::string text;
    // Lookups in the text as given; the same list serves again for the text after a close.
    std::vector<Lookup> reads;
    // The exact bytes after the writes, and at the same time the input for the second close.
    std::string afterClosing;
};

void PrintTo(const HandEditCase& c, std::ostream* os) { *os << c.name; }

// In the order in which a close writes the keys, since new keys are appended one after the other.
const std::string kGeometryAdded =
    "[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\nLeft=20\r\nTop=20\r\n";
const std::string kColourKey = "BackGroundOfGraph=16777215\r\n";

// A close into a text whose sections are all another program's: both sections added after it.
std::string BothAddedAfter(const std::string& rewrittenText) {
    // The added line break is the blank line between two sections. Texts without any header must
    // not use this: the first header follows leading text directly, so those rows append
    // kFirstRunFile themselves.
    return rewrittenText + "\r\n" + kFirstRunFile;
}

// After stripping, a header must start with "[" and end with "]", and its name is everything
// between them: "[Colors]]" names "Colors]". This is decided before any split at "=", so
// "[Point1=2]" opens a section. A line that fails the test, such as "[Colors] ; mine", ends
// nothing, and the keys below it belong to the section already open: there Point0 is read from
// DrawingArea.
const HandEditCase kHandEdits[] = {
    {"BlanksInsideTheBrackets", "[ Colors ]\nBackGroundOfGraph=255\nPoint0=255\n",
     {{"Colors", "BackGroundOfGraph", kDefault}, {"Colors", "Point0", kDefault},
      {" Colors ", "Point0", 255}},
     BothAddedAfter("[ Colors ]\r\nBackGroundOfGraph=255\r\nPoint0=255\r\n")},
    {"BlankBeforeTheClosingBracket", "[Colors ]\nPoint0=255\n",
     {{"Colors", "Point0", kDefault}, {"Colors ", "Point0", 255}},
     BothAddedAfter("[Colors ]\r\nPoint0=255\r\n")},
    {"BlankAfterTheOpeningBracket", "[ WindowPosnAndSize]\nWidth=100\n",
     {{"WindowPosnAndSize", "Width", kDefault}, {" WindowPosnAndSize", "Width", 100}},
     BothAddedAfter("[ WindowPosnAndSize]\r\nWidth=100\r\n")},
    {"TabInsideTheBrackets", "[\tColors]\nPoint0=255\n",
     {{"Colors", "Point0", kDefault}, {"\tColors", "Point0", 255}},
     BothAddedAfter("[\tColors]\r\nPoint0=255\r\n")},
    {"ControlCharacterInsideTheBrackets", "[Colors\x7F]\nPoint0=255\n",
     {{"Colors", "Point0", kDefault}, {"Colors\x7F", "Point0", 255}},
     BothAddedAfter("[Colors\x7F]\r\nPoint0=255\r\n")},
    {"BlanksOutsideTheBracketsAreStripped", "  [Colors] \t\nPoint0=255\n",
     {{"Colors", "Point0", 255}},
     "[Colors]\r\nPoint0=255\r\n" + kColourKey + "\r\n" + kGeometryAdded},
    {"BlankNameBeforeTheExactOne", "[ Colors ]\nPoint0=1\n[colors]\nPoint0=2\n",
     {{"Colors", "Point0", 2}, {" Colors ", "Point0", 1}},
     "[ Colors ]\r\nPoint0=1\r\n\r\n[colors]\r\nPoint0=2\r\n" + kColourKey + "\r\n" +
         kGeometryAdded},
    {"BlankNameAfterTheExactOne", "[Colors]\nPoint0=1\n[ Colors ]\nPoint1=2\n",
     {{"Colors", "Point0", 1}, {"Colors", "Point1", kDefault}, {" Colors ", "Point1", 2}},
     "[Colors]\r\nPoint0=1\r\n" + kColourKey + "\r\n[ Colors ]\r\nPoint1=2\r\n\r\n" +
         kGeometryAdded},
    {"TextAfterTheClosingBracketIsNoHeader", "[Colors] ; mine\nPoint0=255\n",
     {{"Colors", "Point0", kDefault}},
     "[Colors] ; mine\r\nPoint0=255\r\n" + kFirstRunFile},
    {"TextAfterTheClosingBracketLeavesTheSectionOpen",
     "[DrawingArea]\nWidth=640\n[Colors] ; mine\nPoint0=255\nWidth=1\n",
     {{"DrawingArea", "Width", 640},
      {"DrawingArea", "Point0", 255},
      {"Colors", "Point0", kDefault}},
     BothAddedAfter(
         "[DrawingArea]\r\nWidth=640\r\n[Colors] ; mine\r\nPoint0=255\r\nWidth=1\r\n")},
    {"OnlyBracketsNameTheEmptySection", "[]\nPoint0=255\n",
     {{"Colors", "Point0", kDefault}, {"", "Point0", 255}},
     BothAddedAfter("[]\r\nPoint0=255\r\n")},
    {"OnlyBracketsEndTheSectionBefore", "[Colors]\nPoint0=1\n[]\nPoint1=2\n",
     {{"Colors", "Point0", 1}, {"Colors", "Point1", kDefault}, {"", "Point1", 2}},
     "[Colors]\r\nPoint0=1\r\n" + kColourKey + "\r\n[]\r\nPoint1=2\r\n\r\n" + kGeometryAdded},
    {"BracketsAroundABlankAreNotTheEmptyName", "[ ]\nk=1\n[]\nk=2\n",
     {{"", "k", 2}, {" ", "k", 1}},
     BothAddedAfter("[ ]\r\nk=1\r\n\r\n[]\r\nk=2\r\n")},
    {"ClosingBracketInsideTheName", "[Colors]]\nPoint0=1\n",
     {{"Colors", "Point0", kDefault}, {"Colors]", "Point0", 1}},
     BothAddedAfter("[Colors]]\r\nPoint0=1\r\n")},
    {"EqualsInsideTheBracketsMakesNoKey", "[Colors]\nPoint0=1\n[Point1=2]\nLine0=3\n",
     {{"Colors", "Point0", 1}, {"Colors", "Point1", kDefault}, {"Colors", "Line0", kDefault},
      {"Point1=2", "Line0", 3}},
     "[Colors]\r\nPoint0=1\r\n" + kColourKey + "\r\n[Point1=2]\r\nLine0=3\r\n\r\n" +
         kGeometryAdded},
    {"UnclosedBracketIsNoHeader", "[Colors\nPoint0=1\n",
     {{"Colors", "Point0", kDefault}, {"[Colors", "Point0", kDefault}},
     "[Colors\r\nPoint0=1\r\n" + kFirstRunFile},
};

class HandEditedHeaders : public ::testing::TestWithParam<HandEditCase> {};

TEST_P(HandEditedHeaders, GiveTheirValues) {
    const HandEditCase& c = GetParam();
    const IniDocument doc = IniDocument::Parse(c.text);
    // Looks up the odd spelling as well as the proper one where a row gives both, which shows that
    // the values are kept under the name as written.
    for (const Lookup& r : c.reads)
        EXPECT_EQ(doc.ReadInteger(r.section, r.key, kDefault), r.expected)
            << Escaped(r.section) << "|" << r.key;
}

std::string AfterAClose(const std::string& text) {
    IniDocument doc = IniDocument::Parse(text);
    // Uses EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
    // cannot stand in a function that returns one.
    for (const Write& w : kClosingWrites) EXPECT_TRUE(doc.WriteInteger(w.section, w.key, w.value));
    return doc.Serialize();
}

// A second close writes the same bytes again.
TEST_P(HandEditedHeaders, AreKeptByAClose) {
    // The second check would fail if a section added by the first close were not recognized by the
    // next one, as it would then be added again.
    const HandEditCase& c = GetParam();
    EXPECT_EQ(AfterAClose(c.text), c.afterClosing);
    EXPECT_EQ(AfterAClose(c.afterClosing), c.afterClosing);
}

// What a close wrote, where the lookup names a key the close writes, else what was read before.
int32_t ExpectedAfterAClose(const Lookup& r) {
    // The comparison is exact, which suffices because the rows spell the program's names as the
    // writes do. " WindowPosnAndSize" with its blank matches no write and keeps its 100, while the
    // proper name goes from the default to 580.
    for (const Write& w : kClosingWrites)
        if (w.section == r.section && w.key == r.key) return w.value;
    return r.expected;
}

TEST_P(HandEditedHeaders, GiveTheirValuesAfterAClose) {
    const HandEditCase& c = GetParam();
    // Reads the expected text and not a fresh result of AfterAClose(); that the two are the same
    // is checked by AreKeptByAClose.
    const IniDocument doc = IniDocument::Parse(c.afterClosing);
    for (const Lookup& r : c.reads)
        EXPECT_EQ(doc.ReadInteger(r.section, r.key, kDefault), ExpectedAfterAClose(r))
            << Escaped(r.section) << "|" << r.key;
}

INSTANTIATE_TEST_SUITE_P(Files, HandEditedHeaders, ::testing::ValuesIn(kHandEdits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
