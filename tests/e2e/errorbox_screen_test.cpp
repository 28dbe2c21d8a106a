// The setup program's error box on a screen (an X display of its own), as a
// user sees it: its icon, and its place when the installer wrote a flood of
// output.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "setuprun.h"
#include "setuprunner.h"
#include "support/scratch.h"

namespace {

const std::string kInstallerError = "The 2.2.0 installer reported an error:\n\n";

TEST_F(FakeInstallerRun, ErrorBoxShowsTheErrorIcon) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:2");

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, kInstallerError + "exit status 2\n\n");
    EXPECT_EQ(run.boxIcon, "error");
}

// Line `number` of the fake installer's flood (tests/helpers/fakeinstaller.cpp).
std::string floodLine(int number) {
    std::string line = "line " + std::to_string(number) + " ";
    line.resize(100, '.');
    return line;
}

TEST_F(FakeInstallerRun, FloodOfInstallerOutputShowsItsLastLinesInABoxWithinTheScreen) {
    // 50,000 lines of 102 bytes: 5 MB.
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "flood:50000");

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    // Below the mark of the cut, whole lines from the end (as many as fit;
    // the dots, wider than a line of the box, broken with line feeds).
    const std::string head = kInstallerError + "exit status 3\n\n\xE2\x80\xA6\n";
    ASSERT_EQ(run.boxBody.rfind(head, 0), 0u) << run.boxBody;
    std::string shown;
    const std::string body = run.boxBody.substr(head.size());
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] != '\n' || (at > 0 && body[at - 1] == '\r')) shown += body[at];
    }
    ASSERT_EQ(shown.rfind("line ", 0), 0u) << run.boxBody;
    const int first = std::stoi(shown.substr(5));
    EXPECT_GE(first, 49990) << "more than 1,200 characters";
    EXPECT_LE(first, 49995) << "fewer lines than fit";
    std::string lastLines;
    for (int number = first; number <= 50000; ++number) lastLines += floodLine(number) + (number < 50000 ? "\r\n" : "");
    EXPECT_EQ(shown, lastLines);
    ASSERT_GT(run.screen.cx, 0);
    SCOPED_TRACE("box at " + std::to_string(run.boxWindow.left) + "," + std::to_string(run.boxWindow.top) + " to " +
                 std::to_string(run.boxWindow.right) + "," + std::to_string(run.boxWindow.bottom) + " on a screen of " +
                 std::to_string(run.screen.cx) + "x" + std::to_string(run.screen.cy));
    EXPECT_GE(run.boxWindow.left, 0);
    EXPECT_GE(run.boxWindow.top, 0);
    EXPECT_LE(run.boxWindow.right, run.screen.cx);
    EXPECT_LE(run.boxWindow.bottom, run.screen.cy);
    EXPECT_TRUE(stagedCopies().empty());
}

}  // namespace
