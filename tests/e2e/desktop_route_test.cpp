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

TEST_F(SetupRun, DesktopShellStartsTheUpdaterInItsFolderWithoutArguments) {
    const std::string updater = kProductFolder + "\\zekupdater.exe";
    const std::string optionLine = "-Dos.name=\"Windows 10\"\n";

    const SetupOutcome run = runSetup(programFromEnvironment("ZEK_SETUP_PROGRAM"), work.path());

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
    EXPECT_TRUE(stagedCopies().empty());
}

}  // namespace
