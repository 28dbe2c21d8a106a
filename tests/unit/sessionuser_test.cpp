// Starting the updater as the user signed in at a session, the way a run as
// SYSTEM on a user's desktop starts it. Wine lets any program have the
// session's user token, its own, so the start is seen whole here (the child
// probe of tests/unit/childprobe stands in for the updater).
#include "platform/sessionuser.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "main/updaterstart.h"
#include "platform/handle.h"
#include "platform/windowstation.h"
#include "support/noleak.h"
#include "support/proberecord.h"
#include "support/scratch.h"
#include "probeupdater.h"
#include "uservariable.h"

namespace {

std::wstring wide(const std::string& text) { return toUtf16(text).value(); }

TEST(SessionUserStart, StartsTheUpdaterInItsFolderWithTheUsersEnvironmentAndNoHandleOfTheSetup) {
    ScratchFolder install("zek signed-in user");
    const std::string updater = probeAsUpdater(install);
    ASSERT_FALSE(updater.empty()) << "ZEK_CHILD_PROBE names the child probe, copied as the updater; run this test "
                                     "through ctest";
    ScratchFolder records("zekrecords");
    const std::string record = records.file("record.txt");
    // Only the user's environment names the record file.
    const UserVariable recordTo(L"ZEK_PROBE_RECORD", record);
    ASSERT_TRUE(recordTo.set());
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    const UniqueHandle event(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.valid());
    const UserVariable setEvent(L"ZEK_PROBE_SET_EVENT", std::to_string(reinterpret_cast<std::uintptr_t>(event.get())));

    const DWORD session = processSessionId().value_or(1);
    // The first use loads the libraries and opens the user's key for good.
    startAsSessionUser(session, install.file("missing.exe"), "missing.exe", install.path());

    const SessionUserOutcome started = withoutLeak(
        [&] { return startAsSessionUser(session, updater, "\"" + updater + "\"", install.path()).outcome; });

    ASSERT_EQ(started, SessionUserOutcome::started);
    ASSERT_TRUE(eventually([&] {
        const std::string text = readFileBytes(record);
        return !text.empty() && text.back() == '\n' && recordLines(text).size() == 4;
    })) << "the updater did not start with the user's environment";
    const std::vector<std::string> recorded = recordLines(readFileBytes(record));
    EXPECT_EQ(recorded[0], "\"" + updater + "\"");
    EXPECT_EQ(recorded[1], updater);
    EXPECT_EQ(recorded[3], "cwd=" + install.path());
    ASSERT_TRUE(eventually([&] { return DeleteFileW(wide(updater).c_str()) != FALSE; }));
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the updater inherited a handle of the setup program";
}

// The route a run as SYSTEM takes, called as the run calls it: the
// updater's path quoted, at this process's session.
TEST(SessionUserStart, SignedInUsersRouteStartsTheUpdaterQuotedInTheInstallFolder) {
    ScratchFolder install("zek signed-in route");
    const std::string updater = probeAsUpdater(install);
    ASSERT_FALSE(updater.empty()) << "ZEK_CHILD_PROBE names the child probe, copied as the updater; run this test "
                                     "through ctest";
    const std::string record = install.file("record.txt");
    const UserVariable recordTo(L"ZEK_PROBE_RECORD", record);
    ASSERT_TRUE(recordTo.set());

    const SessionUserStart started = ownUpdaterStartRoutes().signedInUser(updater, install.path());

    EXPECT_EQ(started.outcome, SessionUserOutcome::started) << started.error;
    ASSERT_TRUE(eventually([&] {
        const std::string text = readFileBytes(record);
        return !text.empty() && text.back() == '\n' && recordLines(text).size() == 4;
    })) << "the updater did not start";
    const std::vector<std::string> recorded = recordLines(readFileBytes(record));
    EXPECT_EQ(recorded[0], "\"" + updater + "\"");
    EXPECT_EQ(recorded[3], "cwd=" + install.path());
    ASSERT_TRUE(eventually([&] { return DeleteFileW(wide(updater).c_str()) != FALSE; }));
}

TEST(SessionUserStart, UpdaterThatCannotBeStartedLeavesNoHandleOpen) {
    ScratchFolder install("zekmissing");
    const SessionUserOutcome started = withoutLeak([&] {
        return startAsSessionUser(processSessionId().value_or(1), install.file("zekupdater.exe"), "zekupdater.exe",
                                  install.path())
            .outcome;
    });
    EXPECT_EQ(started, SessionUserOutcome::failed);
}

}  // namespace
