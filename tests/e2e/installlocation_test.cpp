// Where the setup program looks for the installed product when its uninstall
// entry names the folder in other forms than the installer's: with
// references to the system's variables, or relative to wherever the setup
// was started.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "setuprun.h"
#include "setuprunner.h"
#include "support/scratch.h"
#include "support/updaterstarts.h"

namespace {

constexpr const wchar_t* kFakeEntry =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEKFirmwareUpdateToolFake_is1";
const std::string kOptionLine = "-Dos.name=\"Windows 10\"\n";

std::wstring wide(const std::string& text) { return toUtf16(text).value(); }

// The product's uninstall entry with the install location as given; the
// run's clean-up removes it.
void registerProduct(DWORD type, const std::string& location) {
    HKEY entry = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFakeEntry, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry, nullptr),
              ERROR_SUCCESS);
    const std::wstring name = L"ZEK Firmware Update Tool 2.2.0 (fake)";
    const std::wstring folder = wide(location);
    RegSetValueExW(entry, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(entry, L"InstallLocation", 0, type, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(entry);
}

// A folder holding the stand-in updater, as the product's installer leaves it.
void installUpdater(const std::string& folder) {
    CreateDirectoryW(wide(folder).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(wide(programFromEnvironment("ZEK_STANDIN_UPDATER")).c_str(),
                          wide(folder + "\\zekupdater.exe").c_str(), FALSE));
}

// A folder removed with all it holds at the end of the scope.
struct ScopedFolder {
    explicit ScopedFolder(std::string path) : path(std::move(path)) {}
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;
    ~ScopedFolder() { removeTree(path); }
    std::string path;
};

class InstallLocation : public FakeInstallerRun {
protected:
    ScopedEnvironment installsNothing{"ZEK_FAKE_INSTALLER", "exit:0"};
};

// The setup program runs elevated with the user's variables, which the
// user's unelevated programs can set: an expandable location is expanded
// with the system's variables, never with the program's own.
TEST_F(InstallLocation, ExpandableLocationIsExpandedWithTheSystemsVariables) {
    // Not the usual folder, which the program would find without the entry.
    const std::string name = "ZEK Firmware Update Tool 2.2 (expanded)";
    const std::string folder = "C:\\Program Files (x86)\\" + name;
    const ScopedFolder removed(folder);
    installUpdater(folder);
    installUpdater(work.file(name));
    const ScopedEnvironment users("ProgramFiles(x86)", work.path());
    registerProduct(REG_EXPAND_SZ, "%ProgramFiles(x86)%\\" + name + "\\");

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_EQ(readFileBytes(folder + "\\zekupdater.l4j.ini"), kOptionLine);
    const std::vector<UpdaterStart> starts = waitForUpdaterStarts(folder, 1, kAMomentLonger);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(commandLineArguments(starts[0].commandLine), std::vector<std::string>{folder + "\\zekupdater.exe"});
    EXPECT_EQ(matchingNames(work.file(name), "zekupdater*"), std::vector<std::string>{"zekupdater.exe"});
    EXPECT_TRUE(stagedCopies().empty());
}

// The setup is started from the user's Downloads folder, which may hold a
// folder of the product's name: a relative location is passed over, and the
// usual folder decides.
class RelativeInstallLocation : public InstallLocation, public ::testing::WithParamInterface<const char*> {};

TEST_P(RelativeInstallLocation, IsPassedOverAndNothingIsWrittenInTheCurrentFolder) {
    const std::string lookalike = work.file("ZEK Firmware Update Tool 2.2");
    installUpdater(lookalike);
    installUpdater(kProductFolder);
    registerProduct(REG_SZ, GetParam());

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_EQ(readFileBytes(kProductFolder + "\\zekupdater.l4j.ini"), kOptionLine);
    EXPECT_EQ(waitForUpdaterStarts(kProductFolder, 1, kAMomentLonger).size(), 1u);
    EXPECT_EQ(matchingNames(work.path(), "zekupdater*"), std::vector<std::string>{});
    EXPECT_EQ(matchingNames(lookalike, "zekupdater*"), std::vector<std::string>{"zekupdater.exe"});
    EXPECT_TRUE(stagedCopies().empty());
}

INSTANTIATE_TEST_SUITE_P(Locations, RelativeInstallLocation,
                         ::testing::Values("ZEK Firmware Update Tool 2.2\\", "C:", "C:ZEK Firmware Update Tool 2.2"));

}  // namespace
