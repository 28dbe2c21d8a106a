// The error box on screens of several sizes, DPIs and message fonts, with
// installer output that would make it taller or wider than the screen: the
// whole box lies within the work area and its text holds the reason and the
// exit status and ends with the output's last line. The suite runs this
// program on each screen (see CMakeLists.txt), which ZEK_EXPECTED_SCREEN
// ("800x600"), ZEK_EXPECTED_DPI and ZEK_EXPECTED_FONT (the message font's
// height in pixels, 0 for the system's own) name.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>

#include "setuprun.h"
#include "setuprunner.h"
#include "support/scratch.h"

namespace {

const std::string kInstallerError = "The 2.2.0 installer reported an error:\n\nexit status 3\n\n";

std::string place(const RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " to " + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}

TEST(ErrorBoxScreen, IsTheScreenThisRunIsFor) {
    const char* size = std::getenv("ZEK_EXPECTED_SCREEN");
    const char* dpi = std::getenv("ZEK_EXPECTED_DPI");
    ASSERT_TRUE(size != nullptr && dpi != nullptr) << "run this test through ctest";
    EXPECT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)),
              size);
    const HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), std::atoi(dpi));
    ReleaseDC(nullptr, screen);
    const char* font = std::getenv("ZEK_EXPECTED_FONT");
    ASSERT_TRUE(font != nullptr);
    if (std::atoi(font) != 0) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
        EXPECT_EQ(metrics.lfMessageFont.lfHeight, -std::atoi(font));
    }
}

// The text without the line feeds that the box's fitting puts in where a
// line is wider than the screen (and without the few that are its own).
std::string withoutLineFeeds(std::string text) {
    std::string out;
    for (const char c : text) {
        if (c != '\n') out += c;
    }
    return out;
}

struct OutputCase {
    const char* name;
    std::string behaviour;  // of the fake installer
    std::string lastLine;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class ErrorBoxOnThisScreen : public FakeInstallerRun, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(ErrorBoxOnThisScreen, LiesWithinTheWorkAreaAndEndsWithTheOutputsLastLine) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", GetParam().behaviour);
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    const std::string where = "box at " + place(run.boxWindow) + " in a work area of " + place(area);
    std::cout << GetParam().name << ": " << where << "\n";
    SCOPED_TRACE(where);
    EXPECT_GE(run.boxWindow.left, area.left);
    EXPECT_GE(run.boxWindow.top, area.top);
    EXPECT_LE(run.boxWindow.right, area.right);
    EXPECT_LE(run.boxWindow.bottom, area.bottom);
    EXPECT_TRUE(stagedCopies().empty());
    // The reason and the exit status stay; the end of the output is shown,
    // but where the message font is so large that the reason takes all the
    // room, which leaves only the mark of the cut below it.
    const std::string shown = withoutLineFeeds(run.boxBody);
    const std::string lastLine = withoutLineFeeds(GetParam().lastLine);
    EXPECT_EQ(shown.rfind(withoutLineFeeds(kInstallerError), 0), 0u) << run.boxBody;
    if (std::getenv("ZEK_EXPECTED_NO_OUTPUT_ROOM") != nullptr) {
        EXPECT_EQ(shown, withoutLineFeeds(kInstallerError + "\xE2\x80\xA6\n")) << run.boxBody;
        return;
    }
    ASSERT_GE(shown.size(), lastLine.size());
    EXPECT_EQ(shown.substr(shown.size() - lastLine.size()), lastLine) << run.boxBody;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ErrorBoxOnThisScreen,
    ::testing::Values(OutputCase{"FortyShortLines", "lines:40", "\r\nline 40"},
                      OutputCase{"ProgressItemsEndingInACarriageReturn", "progress:5000", "12%\rthe last line"},
                      OutputCase{"WordLongerThanAnyLine", "word:3000", " the end"},
                      OutputCase{"TableOfTabSeparatedColumns", "table:500",
                                 "\r\nfile500.dll\t2.2.0.500\t512000 bytes\tthe last row"},
                      OutputCase{"LineOfTwelveHundredTabs", "tabs:1200", "cell\tcell\tthe end"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
