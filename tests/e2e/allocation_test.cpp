// A run in which memory runs out: a copy of the setup program whose every
// allocation fails in turn, one per run, over the whole run. It runs in the
// prefix without Wine's desktop process, which no run then reaches: the
// desktop's shell is not asked, the updater start falls back as it does
// without a shell.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setuprun.h"
#include "setuprunner.h"
#include "support/scratch.h"

namespace {

constexpr const wchar_t* kFakeProductEntry =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEKFirmwareUpdateToolFake_is1";

class FailingAllocations : public ::testing::Test {
protected:
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kFakeProductEntry); }

    // Staging folders, with the staged copy in them, and staged copies, made
    // in the Windows folder's Temp since the test began, and anything in the
    // user's temporary folder.
    std::vector<std::string> stagedCopies() const {
        std::vector<std::string> left = matchingNames(temp.path(), "*");
        std::erase_if(left, [](const std::string& name) { return name == "." || name == ".."; });
        for (const std::string& name : matchingNames(windowsTemp, "zek22_*")) {
            if (std::find(before.begin(), before.end(), name) == before.end()) left.push_back(name);
        }
        return left;
    }

    const std::string windowsTemp = windowsTempFolderOfTest();
    const std::vector<std::string> before = matchingNames(windowsTemp, "zek22_*");
    ScratchFolder work{"zekwork"};
    ScratchFolder temp{"zekrun"};
    ScopedEnvironment tmp{"TMP", temp.path()};
    ScopedEnvironment tempVariable{"TEMP", temp.path()};
};

// With the fake installer registering the product, so that a run that no
// allocation fails in goes all the way to its end, exit code 0. One that
// fails once the options file is written, in the updater's start, is a
// failed start, which ends the run with exit code 0 too.
TEST_F(FailingAllocations, AllocationThatFailsAnywhereInTheRunLeavesNoStagedCopyNorItsFolder) {
    const std::string program = programFromEnvironment("ZEK_FAILING_ALLOCATION_SETUP_PROGRAM");
    const std::string optionsFile = work.file("product") + "\\zekupdater.l4j.ini";
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "register:" + work.file("product"));
    const std::string countFile = work.file("allocations.txt");
    const ScopedEnvironment count("ZEK_ALLOCATION_COUNT", countFile);

    long failing = 1;
    long allocations = 0;
    int failedUpdaterStarts = 0;
    for (;; ++failing) {
        const std::string which = "allocation " + std::to_string(failing);
        const ScopedEnvironment fail("ZEK_FAILING_ALLOCATION", std::to_string(failing));
        removeTree(countFile);
        removeTree(optionsFile);
        const UniqueHandle run = startProgram(program, "");
        ASSERT_TRUE(run.valid());
        // A box would wait for a minute: no box reader.
        const DWORD exitCode = waitForExit(run, "the run whose " + which + " fails");
        ASSERT_EQ(stagedCopies(), std::vector<std::string>{}) << which << " failed";
        ASSERT_LT(failing, 1000) << "the runs keep failing";
        if (exitCode == 1) continue;
        ASSERT_EQ(exitCode, 0u) << which << " failed";
        ASSERT_TRUE(fileExists(optionsFile)) << which << " failed, and the run ended well without its options file";
        // The run that no failure reached made fewer allocations than the
        // number of the one that was to fail.
        allocations = std::stol("0" + readFileBytes(countFile));
        if (allocations < failing) break;
        ++failedUpdaterStarts;
    }

    EXPECT_GT(allocations, 50) << "the copy of the program does not count its allocations";
    EXPECT_GT(failedUpdaterStarts, 0) << "no allocation failed in the updater's start";
    RecordProperty("allocations", static_cast<int>(allocations));
}

}  // namespace
