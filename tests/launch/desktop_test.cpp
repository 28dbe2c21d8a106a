// The launch where Wine's desktop process runs on an X display of its own,
// as a user's desktop does: the desktop's shell starts the updater.
#include <gtest/gtest.h>

#include "launch/desktoplaunch.h"
#include "standinupdater.h"
#include "support/handlecount.h"
#include "support/updaterstarts.h"

namespace {

TEST(LaunchOnDesktop, TheDesktopProcessStartsTheUpdaterInItsFolderWithItsQuotedPathAlone) {
    const StandInUpdater updater;
    // The first launch loads COM and the shell, which keep what they open.
    const Status first = launchThroughDesktopShell(updater.path());
    ASSERT_FALSE(first) << first->text;
    ASSERT_EQ(waitForUpdaterStarts(updater.folder(), 1).size(), 1u);
    const std::size_t handles = openHandleCount();
    const Status second = launchThroughDesktopShell(updater.path());
    ASSERT_FALSE(second) << second->text;
    const auto starts = waitForUpdaterStarts(updater.folder(), 2);
    EXPECT_EQ(openHandleCount(), handles);

    ASSERT_EQ(starts.size(), 2u);
    for (const UpdaterStart& start : starts) {
        EXPECT_EQ(start.parent, "explorer.exe");
        EXPECT_EQ(start.commandLine, "\"" + updater.path() + "\"");
        EXPECT_EQ(start.workingFolder, updater.folder());
    }
}

}  // namespace
