// The error box on a small screen and at a higher DPI, with installer output
// that would make it taller or wider than the screen: the whole box lies
// within the work area and its text ends with the output's last line. The
// suite runs this program on each screen (see CMakeLists.txt), which
// ZEK_EXPECTED_SCREEN ("800x600") and ZEK_EXPECTED_DPI name.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "setuprun.h"
#include "setuprunner.h"
#include "support/scratch.h"

namespace {

const std::string kInstallerError = "The 2.2.0 installer reported an error:\n\nexit status 3\n\n";
const std::string kCutMark = "\xE2\x80\xA6\n";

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
    SCOPED_TRACE("box at " + place(run.boxWindow) + " in a work area of " + place(area));
    EXPECT_GE(run.boxWindow.left, area.left);
    EXPECT_GE(run.boxWindow.top, area.top);
    EXPECT_LE(run.boxWindow.right, area.right);
    EXPECT_LE(run.boxWindow.bottom, area.bottom);
    // The reason and the mark of the cut stay; the end of the output is shown.
    EXPECT_EQ(run.boxBody.rfind(kInstallerError + kCutMark, 0), 0u) << run.boxBody;
    ASSERT_GE(run.boxBody.size(), GetParam().lastLine.size());
    EXPECT_EQ(run.boxBody.substr(run.boxBody.size() - GetParam().lastLine.size()), GetParam().lastLine)
        << run.boxBody;
    EXPECT_TRUE(stagedCopies().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ErrorBoxOnThisScreen,
    ::testing::Values(OutputCase{"FortyShortLines", "lines:40", "\r\nline 40"},
                      OutputCase{"ProgressItemsEndingInACarriageReturn", "progress:5000", "12%\rthe last line"},
                      OutputCase{"WordLongerThanAnyLine", "word:3000", " the end"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
