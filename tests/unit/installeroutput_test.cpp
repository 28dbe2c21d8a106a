// The installer's output as a failure shows it: the bytes it wrote, read as
// the text they are (UTF-8, or UTF-16LE), without NULs, of a long output its
// end with a mark of the cut, and nothing in it that a window or an event
// would take for an instruction.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/keptoutput.h"
#include "common/plaintext.h"
#include "installer/runinner.h"

namespace {

// `text` (ASCII and \u escapes) as UTF-16LE bytes.
std::string utf16(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

const std::string kByteOrderMark = "\xFF\xFE";
const std::string kReplacement = "\uFFFD";

// As the process runner keeps it, the bytes given in one piece or in
// `piece` bytes at a time.
std::string kept(const std::string& bytes, std::size_t piece) {
    KeptOutput output;
    for (std::size_t at = 0; at < bytes.size(); at += piece) output.add(std::string_view(bytes).substr(at, piece));
    return output.finish();
}

struct OutputCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class InstallerOutput : public ::testing::TestWithParam<OutputCase> {};

// Pieces of one byte part every UTF-16 unit, surrogate pair, UTF-8
// sequence and escape sequence; 4096 is the process runner's read.
TEST_P(InstallerOutput, ShowsTheTextTheBytesAreInWhateverPiecesTheyCameIn) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        EXPECT_EQ(shownOutput(kept(GetParam().bytes, piece)), GetParam().shown) << "in pieces of " << piece;
    }
}

const std::string kNuls(100000, '\0');

INSTANTIATE_TEST_SUITE_P(
    Bytes, InstallerOutput,
    ::testing::Values(
        OutputCase{"Utf8", "Datei \xC3\xBC\r\n", "Datei \xC3\xBC"},
        OutputCase{"Utf16WithByteOrderMark", kByteOrderMark + utf16(u"\u65E5\u672C \U0001F642\r\n"),
                   "\u65E5\u672C \U0001F642"},
        OutputCase{"Utf16WithoutByteOrderMark", utf16(u"Cannot replace zekupdater.exe"),
                   "Cannot replace zekupdater.exe"},
        // Told by its first 256 bytes; what follows them is read as they say.
        OutputCase{"Utf16TellsByItsBeginning", utf16(std::u16string(200, u'a') + u"\u65E5"),
                   std::string(200, 'a') + "\u65E5"},
        OutputCase{"Utf16OfOddLength", kByteOrderMark + utf16(u"ab") + "c", "ab" + kReplacement},
        OutputCase{"UnpairedSurrogates", kByteOrderMark + utf16(u"a\xD83D" u"b\xDE42" u"c\xD83D"),
                   "a" + kReplacement + "b" + kReplacement + "c" + kReplacement},
        // NULs between NULs, or a single byte: no wide characters.
        OutputCase{"NulsThatAreNotUtf16AreDropped", std::string("a\0\0\0b\0", 6), "ab"},
        OutputCase{"OneByte", "x", "x"},
        OutputCase{"NotUtf8", "a \xFF\xC3", "a " + kReplacement + kReplacement},
        // Taking a sequence out does not join the bytes around it into U+009B or U+202E.
        OutputCase{"StrayBytesAroundASequence", "\xC2\x1B[m\x9B \xE2\x80\x1B]0;t\x07\xAE",
                   kReplacement + kReplacement + " " + kReplacement + kReplacement + kReplacement},
        OutputCase{"ControlSequences", "\x1B[1;31mred\x1B[0m and \x1B[?25lplain\x1B[2K", "red and plain"},
        OutputCase{"CommandSequencesEndedByBellOrTerminator",
                   "\x1B]0;title\x07" "a \x1B]8;;https://example.com\x1B\\link\x1B]8;;\x1B\\ b", "a link b"},
        OutputCase{"UnfinishedSequencesAreText",
                   "one \x1B]0;title\r\ntwo \x1B[12\r\nthree \x1B]0;x\x1B" "a \x1B(B",
                   "one " + kReplacement + "]0;title\r\ntwo " + kReplacement + "[12\r\nthree " + kReplacement +
                       "]0;x" + kReplacement + "a " + kReplacement + "(B"},
        OutputCase{"ControlCharacters", "a\x01" "b\x07" "c\x08" "d\x7F" "e\x1B" "f\x0C" "g\tend\r\nline",
                   "a" + kReplacement + "b" + kReplacement + "c" + kReplacement + "d" + kReplacement + "e" +
                       kReplacement + "f" + kReplacement + "g\tend\r\nline"},
        OutputCase{"C1Controls", "a\xC2\x80" "b\xC2\x85" "c\xC2\x9B" "d\xC2\x9F" "e\xC2\xA0" "f",
                   "a" + kReplacement + "b" + kReplacement + "c" + kReplacement + "d" + kReplacement +
                       "e\xC2\xA0" "f"},
        OutputCase{"BidirectionalControls",
                   "a\u2029b\u202Ac\u202Ed\u2066e\u2069f\u200Fg\u206A",
                   "a\u2029b" + kReplacement + "c" + kReplacement + "d" + kReplacement + "e" + kReplacement +
                       "f\u200Fg\u206A"},
        OutputCase{"OverrideInUtf16", kByteOrderMark + utf16(u"exe.\u202Etxt"), "exe." + kReplacement + "txt"},
        OutputCase{"WhiteSpaceAroundControlsIsTrimmed", "\x0C  error \x1B[0m\r\n", "error"},
        OutputCase{"NulRunBetweenTwoLines", "first line\r\n" + kNuls + "last line", "first line\r\nlast line"},
        OutputCase{"Utf16NulRunBetweenTwoLines", kByteOrderMark + utf16(u"first line\r\n") + kNuls + utf16(u"last line"),
                   "first line\r\nlast line"}),
    [](const auto& info) { return std::string(info.param.name); });

// Of a text longer than is kept, its end, from a line's start, below the
// mark; the first line stays out.
TEST(KeptOutput, LongerTextKeepsItsEndFromALinesStartBelowTheMark) {
    std::string lines;
    for (int number = 1; number <= 8000; ++number) lines += "line " + std::to_string(number) + " of the output\n";
    ASSERT_GT(lines.size(), 2 * kKeptOutputBytes);

    for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}}) {
        const std::string text = kept(lines, piece);

        ASSERT_EQ(text.rfind("\u2026\nline ", 0), 0u) << text.substr(0, 40);
        const std::string keptLines = text.substr(std::string("\u2026\n").size());
        EXPECT_EQ(lines.compare(lines.size() - keptLines.size(), keptLines.size(), keptLines), 0);
        EXPECT_EQ(lines[lines.size() - keptLines.size() - 1], '\n') << "the kept part begins within a line";
        EXPECT_LE(keptLines.size(), kKeptOutputBytes);
        EXPECT_GT(keptLines.size(), kKeptOutputBytes - 40);
    }
}

// One line longer than is kept: its end, from a character's start.
TEST(KeptOutput, LineLongerThanIsKeptKeepsItsEndFromACharactersStart) {
    std::string line = "start ";
    while (line.size() < kKeptOutputBytes + 100) line += "\xE2\x82\xAC";
    line += " end";

    const std::string text = kept(line, 4096);

    ASSERT_EQ(text.rfind("\u2026\n\xE2\x82\xAC", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 7), "\xE2\x82\xAC end");
    EXPECT_LE(text.size() - std::string("\u2026\n").size(), kKeptOutputBytes);
}

TEST(KeptOutput, TextThatFitsIsKeptWholeWithoutTheMark) {
    const std::string whole = std::string(kKeptOutputBytes - 4, 'x') + "\nend";

    EXPECT_EQ(kept(whole, 4096), whole);
    EXPECT_EQ(kept("", 4096), "");
}

}  // namespace
