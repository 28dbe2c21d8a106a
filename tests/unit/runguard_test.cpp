// The run's one-run guard, under the program's own name: how long the run
// waits for another, and that it gives the guard back whole. Its ctest
// entry keeps the end-to-end runs, which take the same name, from running
// meanwhile.
#include "main/runguard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "platform/handle.h"
#include "platform/mutex.h"
#include "support/otherholder.h"

namespace {

constexpr const wchar_t* kOneRunAtATime = L"Global\\ZEK Firmware Update Tool 2.2.1 Setup";
constexpr const wchar_t* kAnotherRun = L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)";

// Whether another thread could take the guard at once, through a handle that
// keeps the name.
bool freeForAnotherThread(HANDLE mutex) {
    bool free = false;
    std::thread other([&] {
        const DWORD waited = WaitForSingleObject(mutex, 0);
        free = waited == WAIT_OBJECT_0;
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
    });
    other.join();
    return free;
}

TEST(RunGuard, WaitForAnotherRunEndsAtItsBound) {
    OtherHolder otherRun(kOneRunAtATime, kAnotherRun);
    ASSERT_TRUE(otherRun.holds()) << otherRun.error();

    // So that a wait without this bound ends too, and is seen.
    std::thread otherRunEnds([&] {
        Sleep(5000);
        otherRun.release();
    });

    const DWORD start = GetTickCount();
    takeRunGuard(300);
    const DWORD took = GetTickCount() - start;
    otherRunEnds.join();

    EXPECT_EQ(runGuard().outcome, MutexWait::timedOut);
    EXPECT_FALSE(runGuard().held.valid());
    EXPECT_GE(took, 250u);
    EXPECT_LT(took, 1500u) << "the bound was not the one given";
    releaseRunGuard();
}

// The product's bound: far longer than another run takes to end.
TEST(RunGuard, ByDefaultWaitsUntilAnotherRunHasEndedAndGivesTheGuardBackReleased) {
    OtherHolder otherRun(kOneRunAtATime, kAnotherRun);
    ASSERT_TRUE(otherRun.holds()) << otherRun.error();
    constexpr DWORD kOtherRunMs = 3000;
    std::thread otherRunEnds([&] {
        Sleep(kOtherRunMs);
        otherRun.release();
    });

    const DWORD start = GetTickCount();
    takeRunGuard();
    const DWORD took = GetTickCount() - start;
    otherRunEnds.join();

    EXPECT_EQ(runGuard().outcome, MutexWait::acquired);
    EXPECT_GE(took, kOtherRunMs - 100) << "the wait ended before the other run did";
    const UniqueHandle keepsTheName(OpenMutexW(SYNCHRONIZE, FALSE, kOneRunAtATime));
    ASSERT_TRUE(keepsTheName.valid());
    EXPECT_FALSE(freeForAnotherThread(keepsTheName.get()));

    releaseRunGuard();

    EXPECT_FALSE(runGuard().held.valid());
    EXPECT_FALSE(runGuard().mutex.valid());
    EXPECT_TRUE(freeForAnotherThread(keepsTheName.get())) << "the guard was closed before it was released";
}

}  // namespace
