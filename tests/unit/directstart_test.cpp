// Starting the updater directly, when the shell does not take the start:
// the command line it gets, and what it inherits (the child probe of
// tests/unit/childprobe stands in for the updater).
#include "main/directstart.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/commandline.h"
#include "common/text.h"
#include "platform/handle.h"
#include "support/noleak.h"
#include "support/proberecord.h"
#include "support/scratch.h"
#include "probeupdater.h"

namespace {

std::wstring wide(const std::string& text) { return toUtf16(text).value(); }

// The arguments that Windows' own parser reads from a command line.
std::vector<std::string> parsedArguments(const std::string& commandLine) {
    int count = 0;
    // The array and its strings are one allocation, so each argument is copied out before the
    // single LocalFree below.
    LPWSTR* arguments = CommandLineToArgvW(wide(commandLine).c_str(), &count);
    std::vector<std::string> parsed;
    for (int i = 0; i < count; ++i) parsed.push_back(toUtf8(arguments[i]));
    LocalFree(arguments);
    return parsed;
}

struct QuotingCase {
    const char* argument;
    const char* quoted;
};

class QuotedArgument : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(QuotedArgument, IsQuotedOnlyForASpaceOrTabAndReadsBackWhole) {
    const std::string quoted = quotedArgument(GetParam().argument);
    EXPECT_EQ(quoted, GetParam().quoted);
    // The parser reads the first argument by simpler rules, in which a backslash does not escape a
    // quote. "program" takes that place so that the quoted text is read by the rules for ordinary
    // arguments.
    EXPECT_EQ(parsedArguments("program " + quoted), (std::vector<std::string>{"program", GetParam().argument}));
}

// The third path holds a real tab, since "\there" in the source is a tab and "here". A backslash
// before the closing quote is doubled, or the parser would take the pair for a literal quote and
// read on. An empty argument needs its quotes, or it would vanish from the command line.
INSTANTIATE_TEST_SUITE_P(
    Arguments, QuotedArgument,
    ::testing::Values(
        QuotingCase{"C:\\ZEK\\zekupdater.exe", "C:\\ZEK\\zekupdater.exe"},
        QuotingCase{"C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2\\zekupdater.exe",
                    "\"C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2\\zekupdater.exe\""},
        QuotingCase{"C:\\tab\there\\zekupdater.exe", "\"C:\\tab\there\\zekupdater.exe\""},
        QuotingCase{"C:\\J\xC3\xBCrgen\\zekupdater.exe", "C:\\J\xC3\xBCrgen\\zekupdater.exe"},
        QuotingCase{"C:\\ends in\\", "\"C:\\ends in\\\\\""},
        QuotingCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
        QuotingCase{"", "\"\""}));

TEST(DirectStart, StartsTheUpdaterWithoutWaitingOnTheNullDeviceInTheSetupsFolderAndEnvironment) {
    ScratchFolder install("zek direct start");
    const std::string updater = probeAsUpdater(install);
    ASSERT_FALSE(updater.empty()) << "ZEK_CHILD_PROBE names the child probe, copied as the updater; run this test "
                                     "through ctest";
    ScratchFolder setupFolder("zeksetupcwd");
    const std::string record = setupFolder.file("record.txt");

    // The probe sets this event if it inherits it; it hears of its record
    // file only through the environment.
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    // Manual reset, so that once the probe has set it the event stays set until the check at the
    // end.
    const UniqueHandle event(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.valid());
    // An inherited handle has the same value in the child, so this number names the event there
    // only if the handle was passed on.
    const ScopedEnvironment setEvent("ZEK_PROBE_SET_EVENT",
                                     std::to_string(reinterpret_cast<std::uintptr_t>(event.get())));
    const ScopedEnvironment recordTo("ZEK_PROBE_RECORD", record);
    // Longer than the 1500 milliseconds allowed below, so a start that waited for the probe to end
    // would show.
    const ScopedEnvironment lingers("ZEK_PROBE_WRITE", "sleep:2000");
    // The current folder belongs to the whole process. It is put back right after the start,
    // before a failing assertion can leave the test.
    wchar_t previous[MAX_PATH];
    const DWORD previousLength = GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(wide(setupFolder.path()).c_str()));

    const DWORD before = GetTickCount();
    withoutLeak([&] {
        startUpdaterDirectly(updater);
        return 0;
    });
    const DWORD took = GetTickCount() - before;
    SetCurrentDirectoryW(std::wstring(previous, previousLength).c_str());

    EXPECT_LT(took, 1500u) << "the start waited for the updater";
    // The file exists before its text is written, so the record counts as complete only with its
    // last newline and four lines: command line, one argument, handle types and folder.
    ASSERT_TRUE(eventually([&] {
        const std::string text = readFileBytes(record);
        return !text.empty() && text.back() == '\n' && recordLines(text).size() == 4;
    })) << "the updater did not start";
    // The install folder's name has spaces, so the command line is quoted while the argument reads
    // back bare. The null device reports itself as a character device, hence "char".
    const std::vector<std::string> expected = {
        "\"" + updater + "\"",
        updater,
        "stdin=char stdout=char stderr=char shared=no",
        "cwd=" + setupFolder.path(),
    };
    EXPECT_EQ(recordLines(readFileBytes(record)), expected);
    // The probe is done once its file can be deleted.
    ASSERT_TRUE(eventually([&] { return DeleteFileW(wide(updater).c_str()) != FALSE; }));
    // The probe sets the event only after its sleep, so checking before it has ended would pass
    // even with the handle inherited. A wait of zero just reads the state.
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the updater inherited a handle of the setup program";
}

TEST(DirectStart, FailedStartLeavesNoHandleOpen) {
    ScratchFolder install("zekmissing");
    withoutLeak([&] {
        // Nothing was copied into this folder, so there is no program to start.
        startUpdaterDirectly(install.file("zekupdater.exe"));
        return 0;
    });
}

}  // namespace
