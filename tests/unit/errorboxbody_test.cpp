// The error box's body: how much of the installer's output is kept, for a
// box on a screen of a few lines of ten characters each.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/boxtext.h"
#include "common/text.h"
#include "main/errorbox.h"

namespace {

const std::string kHead = "The 2.2.0 installer reported an error:\n\nexit status 3\n\n";
const std::string kMark = "\xE2\x80\xA6\n";

std::string numberedLines(int first, int last, const std::string& lineEnd) {
    std::string out;
    for (int i = first; i <= last; ++i) out += (i > first ? lineEnd : "") + std::to_string(i);
    return out;
}

// The box as it stands on an unlimited screen: only the bounds count.
TEST(ErrorBoxBody, KeepsAtMostFortyLinesOfTheOutputWithTheMark) {
    EXPECT_EQ(errorBoxBody(kHead, numberedLines(1, 100, "\r\n"), unlimitedBox()),
              kHead + kMark + numberedLines(62, 100, "\r\n"));
    EXPECT_EQ(errorBoxBody(kHead, numberedLines(1, 40, "\n"), unlimitedBox()), kHead + numberedLines(1, 40, "\n"));
    EXPECT_EQ(errorBoxBody(kHead, numberedLines(1, 5000, "\r"), unlimitedBox()),
              kHead + kMark + numberedLines(4962, 5000, "\r"));
}

TEST(ErrorBoxBody, KeepsAtMostTwelveHundredCharactersOfTheOutput) {
    const std::string longLines = std::string(598, 'a') + "\n" + std::string(598, 'b') + "\n" + std::string(598, 'c');
    EXPECT_EQ(errorBoxBody(kHead, longLines, unlimitedBox()),
              kHead + kMark + std::string(598, 'b') + "\n" + std::string(598, 'c'));
    EXPECT_EQ(errorBoxBody(kHead, std::string(1200, 'x'), unlimitedBox()), kHead + std::string(1200, 'x'));
}

// What a helper that writes UTF-16 gives for ASCII text: a NUL byte after
// each letter.
std::string asUtf16Bytes(const std::string& ascii) {
    std::string bytes;
    for (const char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// NULs are dropped before the bounds count: the 1,200 letters are kept whole.
TEST(ErrorBoxBody, DropsNulCharactersBeforeTheBoundsCount) {
    EXPECT_EQ(errorBoxBody(asUtf16Bytes("reason") + "\n\n", asUtf16Bytes(std::string(1200, 'x')), unlimitedBox()),
              "reason\n\n" + std::string(1200, 'x'));
}

// A box whose lines take ten characters, a character for each byte, on a
// screen of `rows` rows; text wraps at spaces as a box wraps it, and a word
// longer than a line runs on past its end, as Wine's box lets it.
struct SmallScreen {
    std::size_t rows;

    static std::size_t rowsOf(std::string_view line) {
        std::size_t rows = 1;
        std::size_t width = 0;
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t space = line.find(' ', at);
            const std::size_t end = space == std::string_view::npos ? line.size() : space;
            const std::size_t word = end - at;
            if (width > 0 && width + 1 + word > 10) {
                ++rows;
                width = word;
            } else {
                width += (width > 0 ? 1 : 0) + word;
            }
            at = end + 1;
        }
        return rows;
    }

    BoxFit box() const {
        return {[](std::string_view piece) { return piece.size() <= 10; },
                [rows = rows](std::string_view body) {
                    std::size_t used = 0;
                    std::size_t begin = 0;
                    for (std::size_t at = 0; at <= body.size(); ++at) {
                        if (at == body.size() || isLineEnd(body[at])) {
                            used += rowsOf(body.substr(begin, at - begin));
                            if (at + 1 < body.size() && body[at] == '\r' && body[at + 1] == '\n') ++at;
                            begin = at + 1;
                        }
                    }
                    return used <= rows;
                }};
    }
};

struct FitCase {
    const char* name;
    std::size_t rows;
    std::string output;
    std::string body;  // after the head
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class ErrorBoxBodyOnASmallScreen : public ::testing::TestWithParam<FitCase> {};

// The head takes five rows of the screen, its last, empty line among them.
TEST_P(ErrorBoxBodyOnASmallScreen, KeepsTheEndThatFitsBelowTheHead) {
    const SmallScreen screen{GetParam().rows};
    EXPECT_EQ(errorBoxBody("reason\n\nexit 3\n\n", GetParam().output, screen.box()),
              "reason\n\nexit 3\n\n" + GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBoxBodyOnASmallScreen,
    ::testing::Values(
        FitCase{"ShortOutputWhole", 6, "one\ntwo", "one\ntwo"},
        FitCase{"LinesCutToTheRows", 8, numberedLines(1, 9, "\n"), kMark + "7\n8\n9"},
        FitCase{"LoneCarriageReturnsTakeARowEach", 8, numberedLines(1, 9, "\r"), kMark + "7\r8\r9"},
        FitCase{"WrappedLinesTakeTheirRows", 9, "aaaa bbbb cccc\ndddd eeee ffff\ngggg hhhh iiii",
                kMark + "dddd eeee \nffff\ngggg hhhh \niiii"},
        FitCase{"LongWordBrokenToTheWidth", 10, "end abcdefghijklmnopqrstuvwxy",
                "end \nabcdefghij\nklmnopqrst\nuvwxy"},
        FitCase{"LongLastLineCutWithin", 7, "start " + std::string(40, 'z') + " end",
                kMark + std::string(10, 'z') + " \nend"},
        FitCase{"NoRoomLeavesTheMark", 4, "one\ntwo", kMark},
        FitCase{"EmptyOutput", 4, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows as wide as twenty characters, a tab reaching the next multiple of
// eight from the row's start, as the box expands it.
bool fitsTwentyWithTabs(std::string_view row) {
    std::size_t width = 0;
    for (const char c : row) width = c == '\t' ? (width / 8 + 1) * 8 : width + 1;
    return width <= 20;
}

TEST(BreakWideLines, MeasuresTabsExpandedAndNeverBreaksAtThem) {
    // 1, 8, 9, 16, 17, 24, 25: the box wraps tabbed text only at spaces.
    EXPECT_EQ(breakWideLines("a\tb\tc\td", fitsTwentyWithTabs), "a\tb\tc\n\td");
    EXPECT_EQ(breakWideLines("a\tb c\td\te", fitsTwentyWithTabs), "a\tb \nc\td\te");
    EXPECT_EQ(breakWideLines("a\tb\r\nc\td\te", fitsTwentyWithTabs), "a\tb\r\nc\td\te");
}

}  // namespace
