// Unattended runs: the setup program started as a management agent starts it
// as SYSTEM, on a window station of its own that no user sees, next to the
// same runs on the interactive one. A failure there ends at once with its text
// in the event log, which Wine prints on its debug channels; a success starts
// no updater.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "setuprun.h"
#include "setuprunner.h"
#include "support/scratch.h"
#include "support/updaterstarts.h"
#include "winedebugcapture.h"

namespace {

constexpr const char* kServiceDesktop = "Service-0x0-3e7$\\Default";
constexpr const char* kInteractiveDesktop = "WinSta0\\Default";
constexpr int kAtOnceMs = 10000;

// The event log's strings (err: for an error event, trace: otherwise), and
// the source's registration and release.
const std::string kEventLogChannels = "-all,+eventlog,fixme+advapi";
const std::string kErrorEvent = "err:eventlog:ReportEventW ";
const std::string kInformationEvent = "trace:eventlog:ReportEventW ";
const std::string kSourceRegistered =
    "fixme:advapi:RegisterEventSourceW ((null),L\"ZEK Firmware Update Tool 2.2.1 Setup\")";

// The fake installer's three short lines of output below its exit status.
const std::string kInstallerFailure = "The 2.2.0 installer reported an error:\n\nexit status 3\n\nline 1\r\nline 2\r\nline 3";
const std::string kOptionLine = "-Dos.name=\"Windows 10\"\n";

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(FakeInstallerRun, UnattendedFailureEndsAtOnceWithItsTextAsOneErrorEvent) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "lines:3");
    const WineDebugCapture eventLog(kEventLogChannels);
    const DWORD begun = GetTickCount();

    const SetupOutcome run = runSetupOnDesktop(program, work.path(), kServiceDesktop);

    EXPECT_EQ(run.exitCode, 1u) << "124: the run had not ended after 15 s";
    EXPECT_LT(GetTickCount() - begun, static_cast<DWORD>(kAtOnceMs));
    EXPECT_TRUE(stagedCopies().empty());
    const std::string printed = eventLog.printed();
    EXPECT_EQ(countOf(printed, kSourceRegistered), 1u) << printed;
    EXPECT_EQ(countOf(printed, kErrorEvent), 1u) << printed;
    EXPECT_EQ(countOf(printed, kErrorEvent + wineDebugString(kInstallerFailure) + "\n"), 1u) << printed;
    EXPECT_EQ(countOf(printed, "fixme:advapi:DeregisterEventSource "), 1u) << printed;
}

TEST_F(SetupRun, UnattendedSuccessWritesTheOptionsFileAndStartsNoUpdater) {
    const WineDebugCapture eventLog(kEventLogChannels);

    const SetupOutcome run =
        runSetupOnDesktop(programFromEnvironment("ZEK_SETUP_PROGRAM"), work.path(), kServiceDesktop);

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(readFileBytes(kProductFolder + "\\zekupdater.l4j.ini"), kOptionLine);
    EXPECT_TRUE(waitForUpdaterStarts(kProductFolder, 0, kAMomentLonger).empty()) << "the updater was started";
    EXPECT_TRUE(stagedCopies().empty());
    const std::string printed = eventLog.printed();
    EXPECT_EQ(countOf(printed, kErrorEvent), 0u) << printed;
    EXPECT_EQ(countOf(printed, kInformationEvent), 1u) << printed;
    EXPECT_EQ(countOf(printed, kInformationEvent + wineDebugString("Installed in " + kProductFolder +
                                                                   ". The updater was not started because "
                                                                   "no one is signed in at this desktop.")),
              1u)
        << printed;
}

// A management agent that runs the program for the signed-in user, on the
// user's own desktop: as a user's own start.
TEST_F(FakeInstallerRun, FailureOnTheInteractiveWindowStationShowsTheBoxAndNoEvent) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "lines:3");
    const WineDebugCapture eventLog(kEventLogChannels);

    const SetupOutcome run = runSetupOnDesktop(program, work.path(), kInteractiveDesktop);

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, kInstallerFailure);
    EXPECT_TRUE(stagedCopies().empty());
    EXPECT_EQ(countOf(eventLog.printed(), "eventlog:"), 0u) << eventLog.printed();
}

}  // namespace
