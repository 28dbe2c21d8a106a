// The room that the error box's text has, worked out from given screen
// measures: the width it is measured wrapped at, the widest line that
// leaves the box on the screen and the height it may take.
#include "main/errorboxroom.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/boxmetrics.h"

namespace {

ScreenMeasures screenOf(std::vector<RECT> workAreas, int dpi, int averageCharacterWidth, int fontHeight) {
    ScreenMeasures screen;
    screen.workAreas = std::move(workAreas);
    screen.dpi = dpi;
    screen.captionHeight = 23 * dpi / 96;
    screen.frameWidth = 4;
    screen.frameHeight = 4;
    screen.iconWidth = 32 * dpi / 96;
    screen.iconHeight = 32 * dpi / 96;
    screen.averageCharacterWidth = averageCharacterWidth;
    screen.fontHeight = fontHeight;
    return screen;
}

struct RoomCase {
    const char* name;
    ScreenMeasures screen;
    int lineWidth;
    int widestLine;
    int height;
};

void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.name; }

class TextRoomOf : public ::testing::TestWithParam<RoomCase> {};

TEST_P(TextRoomOf, LeavesTheWholeBoxWithinTheSmallestWorkArea) {
    const TextRoom room = textRoom(GetParam().screen);
    EXPECT_EQ(room.lineWidth, GetParam().lineWidth);
    EXPECT_EQ(room.widestLine, GetParam().widestLine);
    EXPECT_EQ(room.height, GetParam().height);
}

// Beside the text: two frames of 4, the icon and margins of 64 at 96 DPI in
// the default font (9 points: 12 pixels at 96 DPI, 15 at 120). Above and
// below it: the title bar, two frames and 120.
INSTANTIATE_TEST_SUITE_P(
    Screens, TextRoomOf,
    ::testing::Values(
        // 160 dialog units (7 pixels to 4) are narrower than 5/8 of 1024
        // less 104 beside the text.
        RoomCase{"DialogUnitsOnAWideScreen", screenOf({{0, 0, 1024, 728}}, 96, 7, 12), 280, 1024 - 104, 728 - 23 - 8 - 120},
        // 5/8 of 640 less 8 + 40 + 80 at 120 DPI is narrower than 160 dialog
        // units of 9 pixels (360).
        RoomCase{"FiveEighthsOfASmallScreen", screenOf({{0, 0, 640, 480}}, 120, 9, 15), 400 - 128, 640 - 128, 480 - 28 - 8 - 150},
        // A message font of 40 pixels (40/12 of the default) at 96 DPI: the
        // icon's room and the margins grow with it; 5/8 of 800 less 8 + 106
        // + 213, and 600 less 23 + 8 + 400.
        RoomCase{"LargeMessageFont", screenOf({{0, 0, 800, 600}}, 96, 18, 40), 500 - 327, 800 - 327, 600 - 23 - 8 - 400},
        // A font below the default (Wine's 11 pixels) takes the default's room.
        RoomCase{"SmallMessageFont", screenOf({{0, 0, 960, 600}}, 96, 13, 11), 600 - 104, 960 - 104, 600 - 23 - 8 - 120},
        // Two monitors: the narrower one's width and the lower one's height.
        RoomCase{"SmallestOfTwoMonitors", screenOf({{0, 0, 1280, 1400}, {1280, 0, 3200, 1040}}, 96, 7, 12), 280, 1280 - 104,
                 1040 - 23 - 8 - 120},
        RoomCase{"SmallerMonitorLeftOfThePrimary", screenOf({{0, 0, 1920, 1040}, {-800, 100, 0, 700}}, 96, 12, 12),
                 500 - 104, 800 - 104, 600 - 23 - 8 - 120}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
