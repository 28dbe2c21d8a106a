// A run in which memory runs out: a copy of the setup program whose every
// allocation fails in turn, one per run, over the whole run. It runs in the
// prefix without Wine's desktop process, which no run then reaches: the
// desktop's shell is not asked, the updater start falls back as it does
// without a shell.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "setuprunner.h"
#include "support/scratch.h"

namespace {

constexpr const wchar_t* kFakeProductEntry =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEKFirmwareUpdateToolFake_is1";

class FailingAllocations : public ::testing::Test {
protected:
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kFakeProductEntry); }

    // Staging folders, with the staged copy in them, and staged copies.
    std::vector<std::string> stagedCopies() const { return matchingNames(temp.path(), "zek22_*"); }

    ScratchFolder work{"zekwork"};
    ScratchFolder temp{"zekrun"};
    ScopedEnvironment tmp{"TMP", temp.path()};
    ScopedEnvironment tempVariable{"TEMP", temp.path()};
};

// With the fake installer registering the product, so that a run that no
// allocation fails in goes all the way to its end, exit code 0.
TEST_F(FailingAllocations, AllocationThatFailsAnywhereInTheRunLeavesNoStagedCopyNorItsFolder) {
    const std::string program = programFromEnvironment("ZEK_FAILING_ALLOCATION_SETUP_PROGRAM");
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "register:" + work.file("product"));
    const std::string countFile = work.file("allocations.txt");
    const ScopedEnvironment count("ZEK_ALLOCATION_COUNT", countFile);

    long failing = 1;
    for (;; ++failing) {
        const std::string which = "allocation " + std::to_string(failing);
        const ScopedEnvironment fail("ZEK_FAILING_ALLOCATION", std::to_string(failing));
        const UniqueHandle run = startProgram(program, "");
        ASSERT_TRUE(run.valid());
        // A box would wait for a minute: no box reader.
        const DWORD exitCode = waitForExit(run, "the run whose " + which + " fails");
        ASSERT_EQ(stagedCopies(), std::vector<std::string>{}) << which << " failed";
        if (exitCode == 0) break;
        ASSERT_EQ(exitCode, 1u) << which << " failed";
        ASSERT_LT(failing, 1000) << "the runs keep failing";
    }

    // The run that ended well made fewer allocations than the number of the
    // one that was to fail: none of its failures went unnoticed before.
    const long allocations = std::stol("0" + readFileBytes(countFile));
    EXPECT_LT(allocations, failing);
    EXPECT_GT(allocations, 50) << "the copy of the program does not count its allocations";
    RecordProperty("allocations", static_cast<int>(allocations));
}

}  // namespace
