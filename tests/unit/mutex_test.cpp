// Waiting for the named mutex that lets one run at a time go on.
#include "platform/mutex.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <thread>

#include "platform/handle.h"
#include "support/otherholder.h"

namespace {

// As the program makes it, and as a standard user's program could make it.
constexpr const wchar_t* kAdministratorsOwn = L"O:BAD:(A;;GA;;;BA)(A;;GA;;;SY)";
constexpr const wchar_t* kUsersOwn = L"O:BUD:(A;;GA;;;WD)";

// Whether another thread could take the mutex at once.
bool freeForAnotherThread(const std::wstring& name) {
    bool free = false;
    std::thread other([&] {
        const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
        if (mutex == nullptr) return;
        const DWORD waited = WaitForSingleObject(mutex, 0);
        free = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        if (free) ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    other.join();
    return free;
}

// A name of the test's own, in the namespace that the program's name is in.
std::wstring nameOfThisTest() {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return L"Global\\zek unit " + std::wstring(test.begin(), test.end());
}

struct Timed {
    MutexTurn turn;
    DWORD took;
};

Timed waitFor(const std::wstring& name, std::uint32_t milliseconds) {
    const DWORD start = GetTickCount();
    MutexTurn turn = waitForNamedMutex(name.c_str(), milliseconds);
    return {std::move(turn), GetTickCount() - start};
}

class NamedMutex : public ::testing::Test {
protected:
    const std::wstring name = nameOfThisTest();
};

TEST_F(NamedMutex, FreeNameIsMadeForAdministratorsAndSystemOnlyAndHeldUntilTheTurnEnds) {
    {
        const MutexTurn turn = waitForNamedMutex(name.c_str(), 1000);

        EXPECT_EQ(turn.outcome, MutexWait::acquired);
        ASSERT_TRUE(turn.held.valid());
        EXPECT_FALSE(freeForAnotherThread(name));

        PSID owner = nullptr;
        PACL access = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_EQ(GetSecurityInfo(turn.mutex.get(), SE_KERNEL_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                  &access, nullptr, &descriptor),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
        ASSERT_NE(access, nullptr);
        ASSERT_EQ(access->AceCount, 2);
        for (WORD i = 0; i < access->AceCount; ++i) {
            void* entry = nullptr;
            ASSERT_TRUE(GetAce(access, i, &entry));
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
            EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
            PSID who = &allowed->SidStart;
            EXPECT_TRUE(IsWellKnownSid(who, i == 0 ? WinBuiltinAdministratorsSid : WinLocalSystemSid)) << i;
        }
        LocalFree(descriptor);
    }
    // The mutex released and its handle closed with the turn: the name is
    // gone with its last handle.
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
}

// Closed first, the handle could not release the mutex any more: the
// thread would keep it until it ends, and the next run wait for it.
TEST_F(NamedMutex, EndOfTheTurnReleasesTheMutexBeforeClosingItsHandle) {
    UniqueHandle keepsTheName;
    {
        const MutexTurn turn = waitForNamedMutex(name.c_str(), 1000);
        ASSERT_TRUE(turn.held.valid());
        keepsTheName.reset(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
        ASSERT_TRUE(keepsTheName.valid());
    }
    EXPECT_TRUE(freeForAnotherThread(name));
}

TEST_F(NamedMutex, HeldByAnotherRunIsWaitedForUpToTheBound) {
    OtherHolder other(name, kAdministratorsOwn);
    ASSERT_TRUE(other.holds()) << other.error();
    std::thread letGoLater([&] {
        Sleep(2000);
        other.release();
    });

    const Timed bounded = waitFor(name, 300);
    const Timed longer = waitFor(name, 10000);
    letGoLater.join();

    EXPECT_EQ(bounded.turn.outcome, MutexWait::timedOut);
    EXPECT_FALSE(bounded.turn.held.valid());
    EXPECT_GE(bounded.took, 250u);
    EXPECT_LT(bounded.took, 1500u) << "the wait has no bound";
    EXPECT_EQ(longer.turn.outcome, MutexWait::acquired);
    EXPECT_TRUE(longer.turn.held.valid());
}

TEST_F(NamedMutex, HolderThatEndedWithoutReleasingItLeavesItFree) {
    OtherHolder other(name, kAdministratorsOwn);
    ASSERT_TRUE(other.holds()) << other.error();
    other.endWithoutRelease();

    const Timed waited = waitFor(name, 5000);

    EXPECT_EQ(waited.turn.outcome, MutexWait::holderEnded);
    EXPECT_TRUE(waited.turn.held.valid());
    EXPECT_LT(waited.took, 1000u);
}

// Another account's program made the name first.
struct NotWaitedForCase {
    const char* name;
    const wchar_t* sddl;
    MutexWait outcome;
    DWORD error;
};

void PrintTo(const NotWaitedForCase& c, std::ostream* out) { *out << c.name; }

class NamedMutexNotWaitedFor : public NamedMutex, public ::testing::WithParamInterface<NotWaitedForCase> {};

TEST_P(NamedMutexNotWaitedFor, WhileAnotherHoldsIt) {
    OtherHolder other(name, GetParam().sddl);
    ASSERT_TRUE(other.holds()) << other.error();

    const Timed waited = waitFor(name, 5000);

    EXPECT_EQ(waited.turn.outcome, GetParam().outcome);
    EXPECT_EQ(waited.turn.error, GetParam().error);
    EXPECT_FALSE(waited.turn.held.valid());
    EXPECT_LT(waited.took, 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NamedMutexNotWaitedFor,
    ::testing::Values(NotWaitedForCase{"OwnedByUsers", kUsersOwn, MutexWait::foreignOwner, 0},
                      // No access for anyone but its owner, who may read and
                      // change the access list.
                      NotWaitedForCase{"ClosedToOthers", L"O:BUD:P", MutexWait::unavailable,
                                       ERROR_ACCESS_DENIED}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
