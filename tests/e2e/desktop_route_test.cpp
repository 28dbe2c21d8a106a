// A setup run on a machine with a desktop (Wine's desktop process on an X
// display of its own): the desktop's shell starts the updater, as the
// desktop's user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setuprun.h"
#include "setuprunner.h"
#include "support/scratch.h"
#include "support/updaterstarts.h"

namespace {

void expectUpdaterStartedByTheDesktopShell(const SetupOutcome& run) {
    const std::string updater = kProductFolder + "\\zekupdater.exe";
    const std::string optionLine = "-Dos.name=\"Windows 10\"\n";

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_EQ(readFileBytes(kProductFolder + "\\zekupdater.l4j.ini"), optionLine);
    const std::vector<UpdaterStart> starts = waitForUpdaterStarts(kProductFolder, 1, kAMomentLonger);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].parent, "explorer.exe");
    EXPECT_EQ(starts[0].workingFolder, kProductFolder);
    EXPECT_EQ(commandLineArguments(starts[0].commandLine), std::vector<std::string>{updater})
        << starts[0].commandLine;
    EXPECT_EQ(starts[0].optionsFileHex, asHex(optionLine)) << "the updater did not find the options file";
}

TEST_F(SetupRun, DesktopShellStartsTheUpdaterInItsFolderWithoutArguments) {
    const SetupOutcome run = runSetup(programFromEnvironment("ZEK_SETUP_PROGRAM"), work.path());

    expectUpdaterStartedByTheDesktopShell(run);
    EXPECT_TRUE(stagedCopies().empty());
}

// A management agent that runs the program for the signed-in user, on the
// interactive window station: as the user's own start.
TEST_F(SetupRun, RunStartedOnTheInteractiveWindowStationStartsTheUpdaterThroughTheDesktopShell) {
    const SetupOutcome run =
        runSetupOnDesktop(programFromEnvironment("ZEK_SETUP_PROGRAM"), work.path(), "WinSta0\\Default");

    expectUpdaterStartedByTheDesktopShell(run);
    EXPECT_TRUE(stagedCopies().empty());
}

}  // namespace
