// The launch of the stand-in updater on threads in each kind of COM
// apartment: the thread's own initialisation is left as it was.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <thread>

#include "launch/desktoplaunch.h"
#include "standinupdater.h"
#include "support/updaterstarts.h"

namespace {

struct ApartmentCase {
    const char* name;
    bool initialisedBefore;
    DWORD model;
    // What CoInitializeEx with the same model gives afterwards: S_FALSE while
    // the thread's earlier initialisation is still in force.
    HRESULT afterwards;
};

// Whether the thread is free of COM: only then can it join the multithreaded
// apartment. The trial is undone at once.
bool freeOfCom() {
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(joined)) CoUninitialize();
    return joined == S_OK;
}

class LaunchApartment : public ::testing::TestWithParam<ApartmentCase> {};

TEST_P(LaunchApartment, StartsTheUpdaterAndLeavesTheThreadAsItWas) {
    const ApartmentCase& test = GetParam();
    const StandInUpdater updater;
    Status launched;
    HRESULT afterwards = E_FAIL;
    bool freeAtTheEnd = false;
    std::thread([&] {
        if (test.initialisedBefore) {
            ASSERT_EQ(CoInitializeEx(nullptr, test.model), S_OK);
        }
        // As the run asks them: this prefix has no desktop shell.
        launched = launchThroughDesktopShell(updater.path());
        if (launched) launched = launchAsDesktopUser(updater.path());
        afterwards = CoInitializeEx(nullptr, test.model);
        if (SUCCEEDED(afterwards)) CoUninitialize();
        if (test.initialisedBefore) CoUninitialize();
        // Every initialisation of the launch was balanced by its own end.
        freeAtTheEnd = freeOfCom();
    }).join();

    ASSERT_FALSE(launched) << launched->text;
    EXPECT_EQ(afterwards, test.afterwards);
    EXPECT_TRUE(freeAtTheEnd) << "the launch left COM initialised on the thread";
    const auto starts = waitForUpdaterStarts(updater.folder(), 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandLine, "\"" + updater.path() + "\"");
    EXPECT_EQ(starts[0].workingFolder, updater.folder());
}

INSTANTIATE_TEST_SUITE_P(
    Threads, LaunchApartment,
    ::testing::Values(ApartmentCase{"NotInitialised", false, COINIT_APARTMENTTHREADED, S_OK},
                      ApartmentCase{"AlreadySingleThreaded", true, COINIT_APARTMENTTHREADED, S_FALSE},
                      ApartmentCase{"Multithreaded", true, COINIT_MULTITHREADED, S_FALSE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
