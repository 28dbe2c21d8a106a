// The message font's measures of a box's text, as the box's text control
// lays it out: tabs expanded, long lines wrapped at spaces.
#include "platform/boxmetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A tab stop every eight of the font's mean character widths.
TEST(MessageFontMeasure, ExpandsTabsToTheirStops) {
    const MessageFontMeasure font;
    ASSERT_TRUE(font.valid());
    const int average = font.screen().averageCharacterWidth;
    EXPECT_GE(font.lineWidth(L"a\tb"), font.lineWidth(L"ab") + 4 * average);
    EXPECT_GE(font.lineWidth(L"a\t\tb"), font.lineWidth(L"a\tb") + 4 * average);
}

TEST(MessageFontMeasure, WrapsALongLineAtItsSpaces) {
    const MessageFontMeasure font;
    ASSERT_TRUE(font.valid());
    std::wstring words;
    for (int i = 0; i < 40; ++i) words += L"word ";
    const int oneRow = font.wrappedHeight(L"word", 1000);
    ASSERT_GT(oneRow, 0);
    EXPECT_GE(font.wrappedHeight(words, font.lineWidth(L"word word ")), 20 * oneRow);
}

TEST(MessageFontMeasure, ReadsEveryMonitorsWorkArea) {
    const MessageFontMeasure font;
    ASSERT_TRUE(font.valid());
    EXPECT_EQ(font.screen().workAreas.size(), static_cast<std::size_t>(GetSystemMetrics(SM_CMONITORS)));
    EXPECT_GT(font.screen().fontHeight, 0);
}

}  // namespace
