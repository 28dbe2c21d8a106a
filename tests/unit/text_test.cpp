// UTF-8 and UTF-16 conversion, the trimming of white space and the bounded
// end of a long text.
#include "common/text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/keepend.h"

namespace {

struct ToUtf16Case {
    const char* name;
    std::string utf8;
    std::wstring utf16;
};

void PrintTo(const ToUtf16Case& c, std::ostream* out) { *out << c.name; }

class ToUtf16 : public ::testing::TestWithParam<ToUtf16Case> {};

TEST_P(ToUtf16, ConvertsEachInvalidByteToOneReplacementCharacter) {
    const auto converted = toUtf16(GetParam().utf8);
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(*converted, GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToUtf16,
    ::testing::Values(
        ToUtf16Case{"Empty", "", L""}, ToUtf16Case{"Ascii", "C:\\Temp\\a b.exe", L"C:\\Temp\\a b.exe"},
        ToUtf16Case{"TwoBytes", "J\xC3\xBCrgen", L"J\u00FCrgen"},
        ToUtf16Case{"ThreeBytes", "\xE2\x82\xAC", L"\u20AC"},
        ToUtf16Case{"FourBytesBecomeASurrogatePair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        ToUtf16Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
        ToUtf16Case{"LimitsOfEachLength",
                    "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80",
                    L"\x7F\x80\x7FF\x800\xD7FF\xE000\xFFFF\xD800\xDC00"},
        ToUtf16Case{"LoneContinuationByte",
                    "a\x80"
                    "b",
                    L"a\uFFFDb"},
        ToUtf16Case{"BytesThatNeverStartASequence", "\xFF\xFE\xC0\xC1\xF5",
                    L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        ToUtf16Case{"CutOffAtTheEnd", "a\xE2\x82", L"a\uFFFD\uFFFD"},
        ToUtf16Case{"CutOffBeforeAscii", "\xF0\x9F\x98z", L"\uFFFD\uFFFD\uFFFDz"},
        ToUtf16Case{"OverlongTwoBytes", "\xC0\xAF", L"\uFFFD\uFFFD"},
        ToUtf16Case{"OverlongThreeBytes", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
        ToUtf16Case{"OverlongNulIsInvalidNotNul", "\xC0\x80", L"\uFFFD\uFFFD"},
        ToUtf16Case{"EncodedSurrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        ToUtf16Case{"AboveTheHighestCodePoint", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToUtf16Nul, ATextHoldingANulHasNoUtf16Form) {
    using namespace std::string_literals;
    EXPECT_FALSE(toUtf16("\0"s).has_value());
    EXPECT_FALSE(toUtf16("body\0tail"s).has_value());
    EXPECT_FALSE(toUtf16("\xFF\0"s).has_value());
}

struct ToUtf8Case {
    const char* name;
    std::wstring utf16;
    std::string utf8;
};

void PrintTo(const ToUtf8Case& c, std::ostream* out) { *out << c.name; }

class ToUtf8 : public ::testing::TestWithParam<ToUtf8Case> {};

TEST_P(ToUtf8, ConvertsPairsAndReplacesUnpairedSurrogates) {
    EXPECT_EQ(toUtf8(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToUtf8,
    ::testing::Values(ToUtf8Case{"Empty", L"", ""},
                      ToUtf8Case{"Ascii", L"File not found.", "File not found."},
                      ToUtf8Case{"TwoBytes", L"\u00FC", "\xC3\xBC"},
                      ToUtf8Case{"ThreeBytes", L"\u20AC\uFFFF", "\xE2\x82\xAC\xEF\xBF\xBF"},
                      ToUtf8Case{"SurrogatePair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                      ToUtf8Case{"HighestCodePoint", L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
                      ToUtf8Case{"LoneHighSurrogateAtTheEnd", L"a\xD800", "a\xEF\xBF\xBD"},
                      ToUtf8Case{"HighSurrogateBeforeOtherUnit", L"\xD800x", "\xEF\xBF\xBDx"},
                      ToUtf8Case{"LoneLowSurrogate", L"\xDC00", "\xEF\xBF\xBD"},
                      ToUtf8Case{"PairInTheWrongOrder", L"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every character with Unicode's White_Space property, as UTF-8.
const std::vector<std::string> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

TEST(TrimSpace, RemovesEveryWhiteSpaceCharacterFromBothEnds) {
    for (const std::string& space : kWhiteSpace) {
        EXPECT_EQ(trimSpace(space + space + "a" + space + "b" + space), "a" + space + "b")
            << "white space " << ::testing::PrintToString(space);
    }
}

struct TrimCase {
    const char* name;
    std::string text;
    std::string trimmed;
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name; }

class TrimSpaceCases : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimSpaceCases, Trims) { EXPECT_EQ(trimSpace(GetParam().text), GetParam().trimmed); }

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimSpaceCases,
    ::testing::Values(TrimCase{"Empty", "", ""},
                      TrimCase{"OnlyWhiteSpace", " \r\n\t\xE3\x80\x80\xC2\x85", ""},
                      TrimCase{"InstallerLine", "  text\r\n", "text"},
                      TrimCase{"InnerLinesStay", "\r\nline one\r\n\r\nline two\r\n",
                               "line one\r\n\r\nline two"},
                      TrimCase{"LookAlikesThatAreNotWhiteSpace",
                               "\xE2\x80\x8B\xEF\xBB\xBF\xE1\xA0\x8E\x1C"
                               "x"
                               "\x1F\xE1\xA0\x8E\xEF\xBB\xBF\xE2\x80\x8B",
                               "\xE2\x80\x8B\xEF\xBB\xBF\xE1\xA0\x8E\x1C"
                               "x"
                               "\x1F\xE1\xA0\x8E\xEF\xBB\xBF\xE2\x80\x8B"},
                      TrimCase{"InvalidBytesAtTheEndsStay", " \xFF text \xFE ", "\xFF text \xFE"},
                      TrimCase{"CutOffWhiteSpaceStays", "\x80\x80x\xE3\x80", "\x80\x80x\xE3\x80"},
                      TrimCase{"StrayContinuationAfterWhiteSpaceStays", "x\xC2\x85\x85", "x\xC2\x85\x85"},
                      TrimCase{"OnlyContinuationBytesStay", "\x85\x85", "\x85\x85"},
                      TrimCase{"LoneLeadByteBeforeWhiteSpaceStays", "x\xC2\xC2\xA0", "x\xC2"},
                      TrimCase{"NonAsciiTextStays", "\xC2\xA0\xE2\x82\xAC 5\xF0\x9F\x98\x80\n",
                               "\xE2\x82\xAC 5\xF0\x9F\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PreviousCase {
    const char* name;
    std::string text;
    std::size_t at;
    std::size_t start;
};

void PrintTo(const PreviousCase& c, std::ostream* out) { *out << c.name; }

class PreviousCharacterStart : public ::testing::TestWithParam<PreviousCase> {};

TEST_P(PreviousCharacterStart, StepsBackOneCharacter) {
    EXPECT_EQ(previousCharacterStart(GetParam().text, GetParam().at), GetParam().start);
}

// A continuation byte without its lead byte is a character of its own, also
// at the text's start, where no lead byte can be before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviousCharacterStart,
    ::testing::Values(PreviousCase{"Ascii", "ab", 1, 0}, PreviousCase{"TwoBytes", "x\xC3\xBC", 3, 1},
                      PreviousCase{"FourBytes", "\xF0\x9F\x98\x80", 4, 0},
                      PreviousCase{"WithinTheText", "\xC3\xBCx", 2, 0},
                      PreviousCase{"LoneContinuationByte", "\x80", 1, 0},
                      PreviousCase{"ContinuationBytesAtTheStart", "\x80\x80\x80", 3, 2},
                      PreviousCase{"MoreContinuationBytesThanASequenceHas", "\xF0\x80\x80\x80\x80", 5, 4},
                      PreviousCase{"ContinuationByteAfterAscii", "a\x80", 2, 1},
                      PreviousCase{"CutOffSequence", "x\xE2\x82", 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

const std::string kEllipsis = "\xE2\x80\xA6";

std::string repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Lines numbered `first` to `last`, as an installer writes its log.
std::string numberedLines(int first, int last, const std::string& lineEnd = "\n") {
    std::string out;
    for (int i = first; i <= last; ++i) out += (i > first ? lineEnd : "") + std::to_string(i);
    return out;
}

struct KeepEndCase {
    const char* name;
    std::string text;
    std::string kept;
};

void PrintTo(const KeepEndCase& c, std::ostream* out) { *out << c.name; }

class KeepEnd : public ::testing::TestWithParam<KeepEndCase> {};

// Four lines and twenty characters, small enough to see each cut.
TEST_P(KeepEnd, KeepsTheEndWithinFourLinesAndTwentyCharacters) {
    EXPECT_EQ(keepEnd(GetParam().text, 4, 20), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepEnd,
    ::testing::Values(
        KeepEndCase{"Empty", "", ""},
        KeepEndCase{"FourLinesUnchanged", "one\ntwo\r\nthree\nfour", "one\ntwo\r\nthree\nfour"},
        KeepEndCase{"TwentyCharactersUnchanged", repeated("x", 20), repeated("x", 20)},
        KeepEndCase{"TwentyTwoByteCharactersUnchanged", repeated("\xC3\xBC", 20), repeated("\xC3\xBC", 20)},
        KeepEndCase{"FittingTextThatBeginsWithALineEndUnchanged", "\n" + repeated("x", 19), "\n" + repeated("x", 19)},
        KeepEndCase{"ManyShortLinesKeepTheLastThree", numberedLines(1, 9), kEllipsis + "\n7\n8\n9"},
        KeepEndCase{"CrLfLineEnds", numberedLines(1, 9, "\r\n"), kEllipsis + "\n7\r\n8\r\n9"},
        KeepEndCase{"LoneCarriageReturnsEndLines", numberedLines(1, 9, "\r"), kEllipsis + "\n7\r8\r9"},
        KeepEndCase{"EachKindOfLineEndEndsOneLine", "1\r2\n3\r\n4\r5", kEllipsis + "\n3\r\n4\r5"},
        KeepEndCase{"FourLinesOfEachKindUnchanged", "1\r2\n3\r\n4", "1\r2\n3\r\n4"},
        KeepEndCase{"BlankLinesCount", "a\n\n\n\nb", kEllipsis + "\n\n\nb"},
        KeepEndCase{"FewLongLinesKeepWhatFitsWhole", "aaaaaaaaaa\nbbbbbbbbb\ncccccccccc",
                    kEllipsis + "\ncccccccccc"},
        KeepEndCase{"LineThatFitsExactlyAfterTheMarker", "ab\n" + repeated("b", 18), kEllipsis + "\n" + repeated("b", 18)},
        KeepEndCase{"LastLineLongerThanTheBoundIsCutWithin", "first\n" + repeated("x", 30) + "END",
                    kEllipsis + "\n" + repeated("x", 15) + "END"},
        KeepEndCase{"TwoByteCharactersAreNeverSplit", repeated("\xC3\xBC", 30), kEllipsis + "\n" + repeated("\xC3\xBC", 18)},
        KeepEndCase{"FourByteCharactersAreNeverSplit", repeated("\xF0\x9F\x98\x80", 21),
                    kEllipsis + "\n" + repeated("\xF0\x9F\x98\x80", 18)},
        KeepEndCase{"InvalidBytesCountOneEach", repeated("\xFF", 21), kEllipsis + "\n" + repeated("\xFF", 18)}),
    [](const auto& info) { return std::string(info.param.name); });

std::size_t characterCount(const std::string& utf8) {
    std::size_t count = 0;
    for (const unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
    return count;
}

std::size_t lineCount(const std::string& text) {
    std::size_t count = 1;
    for (const char c : text) count += c == '\n';
    return count;
}

// The error box's bound, on floods of output of each shape.
TEST(KeepEndOfAFlood, StaysWithinFortyLinesAndTwelveHundredCharactersAndEndsAsTheText) {
    const std::vector<std::pair<const char*, std::string>> floods = {
        {"numbered lines", numberedLines(1, 100000, "\r\n")},
        {"lines of 300 characters", repeated(repeated("y", 299) + "\n", 1000) + "last"},
        {"one line of a megabyte", repeated("\xE2\x82\xAC", 350000)},
    };
    for (const auto& [name, text] : floods) {
        SCOPED_TRACE(name);
        const std::string kept = keepEnd(text, 40, 1200);
        EXPECT_LE(lineCount(kept), 40u);
        EXPECT_LE(characterCount(kept), 1200u);
        ASSERT_EQ(kept.rfind(kEllipsis + "\n", 0), 0u) << "no marker line at the top";
        const std::string end = kept.substr(kEllipsis.size() + 1);
        ASSERT_GE(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
    }
    EXPECT_EQ(keepEnd(numberedLines(1, 100000), 40, 1200), kEllipsis + "\n" + numberedLines(99962, 100000));
}

}  // namespace
