// Unattended runs: the setup program started as a management agent starts it
// as SYSTEM, on a window station of its own that no user sees, or on a
// desktop of its own that no one sees, next to the same runs on the
// interactive one. A failure there ends at once with its text
// in the event log, which Wine prints on its debug channels; a success starts
// no updater.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <regex>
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

// Events of the given type and ID: Wine prints both with the call's
// arguments (handle, type, category, event ID, ...).
std::size_t eventsOf(const std::string& printed, const char* typeAndId) {
    const std::regex call(std::string("fixme:advapi:ReportEventW \\([0-9A-Fa-f]+,") + typeAndId + ",");
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(printed.begin(), printed.end(), call), std::sregex_iterator()));
}
constexpr const char* kErrorEventWithId1 = "0x0001,0x0000,0x00000001";
constexpr const char* kInformationEventWithId2 = "0x0004,0x0000,0x00000002";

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
    EXPECT_EQ(eventsOf(printed, kErrorEventWithId1), 1u) << printed;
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
    EXPECT_EQ(eventsOf(printed, kInformationEventWithId2), 1u) << printed;
    // Wine's user is signed in at the run's session: the run only cannot be
    // seen, on a window station of its own.
    EXPECT_EQ(countOf(printed, kInformationEvent + wineDebugString("Installed in " + kProductFolder +
                                                                   ". The updater was not started because the "
                                                                   "setup did not run on the desktop that the "
                                                                   "signed-in user sees.")),
              1u)
        << printed;
}

// A packaging or kiosk tool that runs the program on a desktop of its own,
// which no one switches to: as on a window station that no one sees.
TEST_F(FakeInstallerRun, FailureOnADesktopNoOneSeesEndsAtOnceWithAnErrorEvent) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:2");
    const WineDebugCapture eventLog(kEventLogChannels);
    const DWORD begun = GetTickCount();

    const SetupOutcome run = runSetupOnNewDesktop(program, work.path(), "WinSta0\\zek packaging");
    const DWORD took = GetTickCount() - begun;

    EXPECT_EQ(run.exitCode, 1u) << "124: the run had not ended after 15 s";
    EXPECT_LT(took, static_cast<DWORD>(kAtOnceMs));
    EXPECT_TRUE(stagedCopies().empty());
    const std::string printed = eventLog.printed();
    EXPECT_EQ(eventsOf(printed, kErrorEventWithId1), 1u) << printed;
    EXPECT_EQ(countOf(printed, kErrorEvent + wineDebugString("The 2.2.0 installer reported an error:\n\nexit status "
                                                             "2\n\n") +
                                   "\n"),
              1u)
        << printed;
    RecordProperty("exitCode", static_cast<int>(run.exitCode));
    RecordProperty("milliseconds", static_cast<int>(took));
}

// A NUL in the installer's output is dropped from the event and the box
// alike: both keep the reason, the exit status and the output.
TEST_F(FakeInstallerRun, NulInTheInstallersOutputIsDroppedFromTheEventAndTheBox) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "nul");
    const WineDebugCapture eventLog(kEventLogChannels);

    const SetupOutcome unattended = runSetupOnDesktop(program, work.path(), kServiceDesktop);
    const SetupOutcome attended = runSetupOnDesktop(program, work.path(), kInteractiveDesktop);

    EXPECT_EQ(unattended.exitCode, 1u);
    EXPECT_EQ(countOf(eventLog.printed(),
                      kErrorEvent + wineDebugString("The 2.2.0 installer reported an error:\n\nexit status 3\n\n"
                                                    "beforeafter") +
                          "\n"),
              1u)
        << eventLog.printed();
    EXPECT_EQ(attended.exitCode, 1u);
    EXPECT_TRUE(attended.boxShown);
    EXPECT_EQ(attended.boxBody, "The 2.2.0 installer reported an error:\n\nexit status 3\n\nbeforeafter");
}

// Memory ran out in an unattended run: through the catch in main, or
// through std::terminate for an exception thrown where none may be.
class ExceptionInAnUnattendedRun : public SetupRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExceptionInAnUnattendedRun, EndsItWithExitCode1AndAnErrorEventThatSaysSo) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:0");
    const ScopedEnvironment lookup("ZEK_THROWING_LOOKUP", GetParam());
    const WineDebugCapture eventLog(kEventLogChannels);

    const SetupOutcome run =
        runSetupOnDesktop(programFromEnvironment("ZEK_THROWING_SETUP_PROGRAM"), work.path(), kServiceDesktop);

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(stagedCopies().empty());
    const std::string printed = eventLog.printed();
    EXPECT_EQ(eventsOf(printed, kErrorEventWithId1), 1u) << printed;
    EXPECT_EQ(countOf(printed, kErrorEvent + wineDebugString("The setup ended because memory ran out.") + "\n"), 1u)
        << printed;
}

INSTANTIATE_TEST_SUITE_P(Ends, ExceptionInAnUnattendedRun, ::testing::Values("throw", "terminate"),
                         [](const auto& info) { return std::string(info.param); });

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
