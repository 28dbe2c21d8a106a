// The launch where there is no desktop shell (Wine's desktop process cannot
// start in this prefix): the desktop's shell alone fails with nothing
// started; "Shell.Application" of this process starts the updater, and
// without it that launch fails with nothing started.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <string>

#include "launch/desktoplaunch.h"
#include "launch/desktopshell.h"
#include "standinupdater.h"
#include "support/handlecount.h"
#include "support/updaterstarts.h"

namespace {

// Deletes the registration of "Shell.Application", its ProgID and its
// class, for the scope; shell32's own registration puts it back.
class ShellApplicationUnregistered {
public:
    ShellApplicationUnregistered() {
        EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Shell.Application"), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CLSID\\{13709620-C279-11CE-A49E-444553540000}"),
                  ERROR_SUCCESS);
    }
    ShellApplicationUnregistered(const ShellApplicationUnregistered&) = delete;
    ShellApplicationUnregistered& operator=(const ShellApplicationUnregistered&) = delete;
    ~ShellApplicationUnregistered() {
        const HMODULE shell32 = LoadLibraryW(L"shell32.dll");
        const auto registerServer = reinterpret_cast<decltype(&::DllRegisterServer)>(
            reinterpret_cast<void*>(GetProcAddress(shell32, "DllRegisterServer")));
        EXPECT_TRUE(registerServer != nullptr && registerServer() == S_OK);
        FreeLibrary(shell32);
    }
};

bool shellApplicationRegistered() {
    CLSID classId{};
    return CLSIDFromProgID(L"Shell.Application", &classId) == S_OK;
}

TEST(LaunchWithoutDesktopShell, StartsTheUpdaterFromThisProcessThroughShellApplication) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_FALSE(desktopShell()) << "this prefix must have no desktop shell";
    CoUninitialize();

    const StandInUpdater updater;
    // The first launch loads COM and the shell, which keep what they open.
    ASSERT_FALSE(launchAsDesktopUser(updater.path()));
    ASSERT_EQ(waitForUpdaterStarts(updater.folder(), 1).size(), 1u);
    const std::size_t handles = openHandleCount();
    const Status launched = launchAsDesktopUser(updater.path());
    ASSERT_FALSE(launched) << launched->text;
    const auto starts = waitForUpdaterStarts(updater.folder(), 2);
    EXPECT_EQ(openHandleCount(), handles);

    ASSERT_EQ(starts.size(), 2u);
    for (const UpdaterStart& start : starts) {
        EXPECT_EQ(start.parent, ownExecutableName());
        EXPECT_EQ(start.commandLine, "\"" + updater.path() + "\"");
        EXPECT_EQ(start.workingFolder, updater.folder());
    }
}

// What a run on another user's desktop asks alone: it never falls back to
// this process's own shell object.
TEST(LaunchWithoutDesktopShell, DesktopShellAloneFailsAndStartsNothing) {
    const StandInUpdater updater;

    const Status launched = launchThroughDesktopShell(updater.path());

    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->text, "no desktop shell answered");
    Sleep(1000);
    EXPECT_TRUE(updaterStarts(updater.folder()).empty()) << "something started the updater";
}

TEST(LaunchWithoutDesktopShell, FailsWithTheClassStringResultWhenShellApplicationIsNotRegistered) {
    const StandInUpdater updater;
    {
        const ShellApplicationUnregistered unregistered;
        ASSERT_FALSE(shellApplicationRegistered());
        CLSID classId{};
        const HRESULT expected = CLSIDFromString(L"Shell.Application", &classId);
        ASSERT_NE(expected, S_OK);

        ASSERT_TRUE(launchAsDesktopUser(updater.path()));  // COM loads what it keeps
        const std::size_t handles = openHandleCount();
        const Status launched = launchAsDesktopUser(updater.path());
        EXPECT_EQ(openHandleCount(), handles);
        ASSERT_TRUE(launched);
        EXPECT_EQ(launched->code, static_cast<std::uint32_t>(expected));
        EXPECT_EQ(launched->code, static_cast<std::uint32_t>(CO_E_CLASSSTRING));
        EXPECT_EQ(launched->text, "CLSIDFromString Shell.Application: HRESULT 0x800401F3");
    }
    EXPECT_TRUE(shellApplicationRegistered()) << "the registration was not put back";
    Sleep(1000);
    EXPECT_TRUE(updaterStarts(updater.folder()).empty()) << "something started the updater";
}

}  // namespace
