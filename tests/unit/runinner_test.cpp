// The silent installer run, with a child program that writes and exits as
// each test tells it (tests/unit/childprobe).
#include "installer/runinner.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/handle.h"
#include "common/keptoutput.h"
#include "platform/process.h"
#include "platform/systemtext.h"
#include "support/handleneutral.h"
#include "support/processes.h"
#include "support/scratch.h"
#include "unittest.h"

namespace {

std::wstring wide(const std::string& text) { return toUtf16(text).value(); }

// What the child probe is told to do.
struct Probe {
    std::string write;     // steps: "out:TEXT", "err:TEXT", "fill:N", "close", "sleep:N", joined by "|"
    std::string exitCode;  // decimal or 0x hexadecimal
    bool crash = false;
    std::string record;    // file in which it records how it was started
    std::string setEvent;  // an event handle value that it sets, if it has such a handle
};

Probe writesAndExits(std::string write, std::string exitCode) {
    Probe probe;
    probe.write = std::move(write);
    probe.exitCode = std::move(exitCode);
    return probe;
}

Probe recording(std::string record) {
    Probe probe = writesAndExits("", "0");
    probe.record = std::move(record);
    return probe;
}

Probe writesAndCrashes(std::string write) {
    Probe probe = writesAndExits(std::move(write), "0");
    probe.crash = true;
    return probe;
}

void setProbeEnvironment(const Probe& probe) {
    SetEnvironmentVariableW(L"ZEK_PROBE_WRITE", wide(probe.write).c_str());
    SetEnvironmentVariableW(L"ZEK_PROBE_EXIT", wide(probe.exitCode).c_str());
    SetEnvironmentVariableW(L"ZEK_PROBE_CRASH", probe.crash ? L"1" : nullptr);
    SetEnvironmentVariableW(L"ZEK_PROBE_RECORD", probe.record.empty() ? nullptr : wide(probe.record).c_str());
    SetEnvironmentVariableW(L"ZEK_PROBE_SET_EVENT",
                            probe.setEvent.empty() ? nullptr : wide(probe.setEvent).c_str());
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) out.push_back(line);
    return out;
}

// The probe, staged under a name like the setup program's in a folder
// whose name holds a space.
class RunInner : public HandleNeutralTest {
protected:
    void SetUp() override {
        HandleNeutralTest::SetUp();
        const char* probe = std::getenv("ZEK_CHILD_PROBE");
        ASSERT_NE(probe, nullptr) << "ZEK_CHILD_PROBE names the child probe; run this test through ctest";
        probePath = pathThroughDriveZ(probe);
        stage(staged);
    }

    void TearDown() override {
        setProbeEnvironment(Probe{});
        HandleNeutralTest::TearDown();
    }

    void stage(const std::string& path) {
        ASSERT_TRUE(CopyFileW(wide(probePath).c_str(), wide(path).c_str(), TRUE))
            << "cannot copy the probe to " << path << ": error " << GetLastError();
    }

    Status run(const Probe& probe, const std::string& path) {
        setProbeEnvironment(probe);
        return runInner(path, folder.path());
    }
    Status run(const Probe& probe) { return run(probe, staged); }

    std::string probePath;
    ScratchFolder folder{"zek unit run"};
    const std::string staged = folder.file("zek22_inner_3141592653.exe");
};

struct OutcomeCase {
    const char* name;
    Probe probe;
    std::optional<std::string> text;  // absent for success
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class RunInnerOutcome : public RunInner, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(RunInnerOutcome, GivesTheExitStatusAndTheTrimmedOutput) {
    const Status status = run(GetParam().probe);

    if (!GetParam().text) {
        EXPECT_FALSE(status) << status->text;
        return;
    }
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, *GetParam().text);
    // The composed error wraps the bare exit status.
    ASSERT_NE(status->cause, nullptr);
    const std::string reason = GetParam().text->substr(0, GetParam().text->find("\n\n"));
    EXPECT_EQ(status->cause->text, reason);
    EXPECT_EQ(installerOutput(*status), GetParam().text->substr(reason.size() + 2));
    EXPECT_EQ(status->cause->code, GetParam().probe.crash
                                       ? 0xC0000005u
                                       : std::strtoul(GetParam().probe.exitCode.c_str(), nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunInnerOutcome,
    ::testing::Values(
        OutcomeCase{"ExitZeroWithOutputIsSuccess", writesAndExits("out:installed%0D%0A|err:a warning", "0"),
                    std::nullopt},
        OutcomeCase{"ExitFiveWithIndentedLine", writesAndExits("out:  text%0D%0A", "5"),
                    "exit status 5\n\ntext"},
        OutcomeCase{"ExitOneWithoutOutput", writesAndExits("", "1"), "exit status 1\n\n"},
        OutcomeCase{"OnlyWhiteSpaceOutput", writesAndExits("out:%0D%0A %09|err:%E3%80%80", "2"),
                    "exit status 2\n\n"},
        OutcomeCase{"OutputAndErrorInTheOrderWritten", writesAndExits("out:one |err:two |out:three", "3"),
                    "exit status 3\n\none two three"},
        OutcomeCase{"InnerLinesAndUnicodeSpaceAtTheEnds",
                    writesAndExits("err:%C2%A0line one%0D%0A%0D%0A  line two%E2%80%A8%0A", "4"),
                    "exit status 4\n\nline one\r\n\r\n  line two"},
        OutcomeCase{"BytesThatAreNotUtf8BecomeReplacementCharacters", writesAndExits("out: %FF bad %C3 ", "6"),
                    "exit status 6\n\n\uFFFD bad \uFFFD"},
        OutcomeCase{"EmptyWriteDoesNotEndTheOutput", writesAndExits("out:|out:after an empty write", "7"),
                    "exit status 7\n\nafter an empty write"},
        // The restart codes (3010: a restart is needed, 1641: one was started)
        // fail the run like every code but 0.
        OutcomeCase{"RestartNeededIsAFailure", writesAndExits("", "3010"), "exit status 3010\n\n"},
        OutcomeCase{"RestartStartedIsAFailure", writesAndExits("", "1641"), "exit status 1641\n\n"},
        OutcomeCase{"ExitCode65535InDecimal", writesAndExits("", "65535"), "exit status 65535\n\n"},
        OutcomeCase{"ExitCode65536InHexadecimal", writesAndExits("", "65536"), "exit status 0x10000\n\n"},
        OutcomeCase{"AccessViolation", writesAndCrashes("out:before the crash"),
                    "exit status 0xc0000005\n\nbefore the crash"}),
    [](const auto& info) { return std::string(info.param.name); });

SIZE_T peakWorkingSet() {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory)) ? memory.PeakWorkingSetSize : 0;
}

// The whole output is read, and only its last 64 KiB is kept: memory stays
// flat, however much the child writes; what follows the reason is the
// installer's output.
TEST_F(RunInner, DrainsOutputLargerThanThePipeAndKeepsOnlyItsLast64KiB) {
    const SIZE_T before = peakWorkingSet();
    const Status status = run(writesAndExits("fill:67108864|err:end", "8"));
    const SIZE_T after = peakWorkingSet();

    ASSERT_TRUE(status);
    // One line without a line end: its end, below the mark of the cut.
    const std::string kept = "\u2026\n" + std::string(kKeptOutputBytes - 3, 'x') + "end";
    EXPECT_EQ(status->text.size(), std::string("exit status 8\n\n").size() + kept.size());
    EXPECT_TRUE(status->text == "exit status 8\n\n" + kept) << "the kept end differs";
    EXPECT_TRUE(installerOutput(*status) == kept) << "the output after the reason differs";
    ASSERT_GT(before, 0u);
    EXPECT_LT(after - before, SIZE_T{4} << 20) << "peak working set before " << before << ", after " << after;
}

TEST_F(RunInner, WaitsForTheChildToEndAfterItsOutputHasEnded) {
    const Status status = run(writesAndExits("out:done|close|sleep:700", "9"));

    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, "exit status 9\n\ndone");
}

// A read of the output that fails short of its end (here another thread
// cancels it) must not leave a child that writes on blocked on the full pipe
// while the run waits for it without a bound.
TEST_F(RunInner, EndsWithTheChildWhenAReadFailsShortOfTheEnd) {
    struct Canceller {
        UniqueHandle runner;
        UniqueHandle runEnded{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        bool endedByTheTest = false;

        static DWORD WINAPI cancel(void* context) {
            auto& self = *static_cast<Canceller*>(context);
            // Once the child has started (and sleeps before it writes), the
            // run waits in its first read; a cancel any earlier could hit the
            // start.
            for (int tries = 0; tries < 500 && childProcessOf(GetCurrentProcessId()) == 0; ++tries) Sleep(20);
            Sleep(300);
            CancelSynchronousIo(self.runner.get());
            if (WaitForSingleObject(self.runEnded.get(), 20000) == WAIT_OBJECT_0) return 0;
            // The run hangs: end its child, so that the test fails instead.
            const UniqueHandle child(OpenProcess(PROCESS_TERMINATE, FALSE, childProcessOf(GetCurrentProcessId())));
            self.endedByTheTest = child.valid() && TerminateProcess(child.get(), 1);
            return 0;
        }
    } canceller;
    HANDLE self = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                                THREAD_TERMINATE, FALSE, 0));
    canceller.runner.reset(self);
    const UniqueHandle thread(CreateThread(nullptr, 0, &Canceller::cancel, &canceller, 0, nullptr));
    ASSERT_TRUE(thread.valid());

    const Status status = run(writesAndExits("sleep:1500|fill:1048576", "3"));
    SetEvent(canceller.runEnded.get());
    WaitForSingleObject(thread.get(), INFINITE);

    EXPECT_FALSE(canceller.endedByTheTest) << "the run waited for a child blocked on its output";
    ASSERT_TRUE(status);
    // The read ended before the child wrote anything, and its writes failed.
    EXPECT_EQ(status->text, "exit status 3\n\n");
}

// Staged paths as they come from temporary folders under user names with
// spaces and other characters.
class RunInnerPath : public RunInner, public ::testing::WithParamInterface<const char*> {};

TEST_P(RunInnerPath, ReachesTheChildAsOneQuotedElementWithTheSilentSwitches) {
    const std::string subfolder = folder.file(GetParam());
    ASSERT_TRUE(CreateDirectoryW(wide(subfolder).c_str(), nullptr));
    const std::string path = subfolder + "\\zek22_inner_42.exe";
    stage(path);
    const std::string record = folder.file("record.txt");
    // The child keeps the current folder of the setup program.
    wchar_t current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(wide(folder.path()).c_str()));

    const Status status = run(recording(record), path);

    SetCurrentDirectoryW(std::wstring(current, length).c_str());
    EXPECT_FALSE(status) << status->text;
    const std::vector<std::string> expected = {
        "\"" + path + "\" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART",
        path,
        "/VERYSILENT",
        "/SUPPRESSMSGBOXES",
        "/NORESTART",
        "stdin=char stdout=pipe stderr=pipe shared=yes",
        "cwd=" + folder.path(),
    };
    EXPECT_EQ(lines(readFileBytes(record)), expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, RunInnerPath,
                         ::testing::Values("John Smith", "J\xC3\xBCrgen M\xC3\xBCller \xCE\xA9",
                                           "two  spaces & (x86)"));

TEST_F(RunInner, ChildInheritsNoHandleButItsStandardOnes) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    const UniqueHandle event(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.valid());
    Probe probe = writesAndExits("", "0");
    probe.setEvent = std::to_string(reinterpret_cast<std::uintptr_t>(event.get()));

    // The probe does set the event when it inherits it.
    setProbeEnvironment(probe);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(wide(staged).c_str(), nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &started));
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    ASSERT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0)
        << "the probe cannot tell an inherited handle";
    ResetEvent(event.get());

    const Status status = run(probe);

    EXPECT_FALSE(status) << status->text;
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the installer inherited a handle of the setup program";
}

struct StartFailureCase {
    const char* name;
    const char* fileName;
    const char* contents;  // null: no such file
    DWORD code;
};

void PrintTo(const StartFailureCase& c, std::ostream* out) { *out << c.name; }

class RunInnerStartFailure : public RunInner, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(RunInnerStartFailure, IsAForkExecErrorWithoutOutput) {
    const std::string path = folder.file(GetParam().fileName);
    if (GetParam().contents != nullptr) writeFileBytes(path, GetParam().contents);

    const Status status = run({}, path);

    ASSERT_TRUE(status);
    const std::string reason = "fork/exec " + path + ": " + systemText(GetParam().code);
    EXPECT_EQ(status->text, reason + "\n\n");
    ASSERT_NE(status->cause, nullptr);
    EXPECT_EQ(status->cause->text, reason);
    EXPECT_EQ(installerOutput(*status), "");
    EXPECT_EQ(status->cause->code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Causes, RunInnerStartFailure,
                         ::testing::Values(StartFailureCase{"NoSuchFile", "zek22_inner_1.exe", nullptr,
                                                            ERROR_FILE_NOT_FOUND},
                                           StartFailureCase{"NotAProgram", "zek22_inner_2.exe", "plain text",
                                                            ERROR_BAD_EXE_FORMAT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
