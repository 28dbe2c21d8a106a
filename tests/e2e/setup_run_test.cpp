// The built setup program, run under Wine: with the stand-in product's real
// Inno Setup installer, and with a fake installer that fails or probes its
// own staged file.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <thread>

#include "common/text.h"
#include "platform/systemtext.h"
#include "setuprun.h"
#include "setuprunner.h"
#include "support/scratch.h"
#include "support/updaterstarts.h"

namespace {

constexpr const wchar_t* kUninstallKey =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kStandInEntry = L"ZEKFirmwareUpdateToolStandIn_is1";

std::string readString(HKEY key, const wchar_t* name) {
    wchar_t value[1024];
    DWORD size = sizeof(value);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return toUtf8(std::wstring_view(value, size / sizeof(wchar_t))).c_str();
}

TEST_F(SetupRun, InstallsTheStandInProductSilentlyAndLeavesNoStagedCopy) {
    const SetupOutcome run = runSetup(programFromEnvironment("ZEK_SETUP_PROGRAM"), work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_TRUE(stagedCopies().empty());

    HKEY entry = nullptr;
    const std::wstring entryPath = std::wstring(kUninstallKey) + L"\\" + kStandInEntry;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, entryPath.c_str(), 0, KEY_READ, &entry), ERROR_SUCCESS)
        << "the product is not registered under the 32-bit uninstall key";
    const std::string displayName = readString(entry, L"DisplayName");
    const std::string installLocation = readString(entry, L"InstallLocation");
    RegCloseKey(entry);
    EXPECT_NE(displayName.find("ZEK Firmware Update Tool"), std::string::npos) << displayName;
    EXPECT_EQ(installLocation, kProductFolder + "\\");
    EXPECT_TRUE(fileExists(kProductFolder + "\\zekupdater.exe"));
}

// A user who sees nothing after the elevation prompt starts the program again.
TEST_F(SetupRun, TwoStartsAtOnceBothInstallAndEndWell) {
    const std::string setup = programFromEnvironment("ZEK_SETUP_PROGRAM");
    const ScratchFolder secondWork("zekwork");
    SetupOutcome second;
    std::thread secondStart([&] { second = runSetup(setup, secondWork.path()); });
    SetupOutcome first = runSetup(setup, work.path());
    secondStart.join();

    for (const SetupOutcome* run : {&first, &second}) {
        EXPECT_EQ(run->exitCode, 0u);
        EXPECT_FALSE(run->boxShown) << run->boxBody;
    }
    EXPECT_TRUE(stagedCopies().empty());
    EXPECT_EQ(waitForUpdaterStarts(kProductFolder, 2, kAMomentLonger).size(), 2u);
}

TEST_F(FakeInstallerRun, InstallerFailureShowsItsExitStatusAndRemovesTheStagedCopy) {
    ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:2");
    // Arguments are ignored.
    const SetupOutcome run = runSetup(program, work.path(), "/VERYSILENT /DIR=C:\\elsewhere");

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, "The 2.2.0 installer reported an error:\n\nexit status 2\n\n");
    EXPECT_TRUE(stagedCopies().empty());
    EXPECT_FALSE(fileExists(kProductFolder));
}

TEST_F(FakeInstallerRun, MissingTemporaryFolderFailsStagingAtOnce) {
    const std::string missing = temp.path() + "\\does not exist";
    ScopedEnvironment tmpMissing("TMP", missing);
    ScopedEnvironment tempMissing("TEMP", missing);
    ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:0");

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    std::smatch parts;
    const std::regex form("Could not stage installer: open (.*)\\\\zek22_inner_([0-9]{1,10})\\.exe: (.*)");
    ASSERT_TRUE(std::regex_match(run.boxBody, parts, form)) << run.boxBody;
    EXPECT_EQ(parts[1].str(), missing);
    EXPECT_EQ(parts[3].str(), systemText(ERROR_PATH_NOT_FOUND));
}

TEST_F(FakeInstallerRun, NoOtherProcessCanChangeTheStagedCopyWhileTheInstallerRuns) {
    const std::string report = temp.file("probe.txt");
    ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "probe:" + report);

    runSetup(program, work.path());

    const std::string probe = readFileBytes(report);
    ASSERT_FALSE(probe.empty()) << "the fake installer did not run";
    EXPECT_NE(probe.find("open-for-writing=32\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("rename=32\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("delete=32\n"), std::string::npos) << probe;

    std::smatch parts;
    ASSERT_TRUE(std::regex_search(probe, parts, std::regex("path=(.*)\ncommandline=(.*)\n"))) << probe;
    const std::string staged = parts[1].str();
    EXPECT_TRUE(std::regex_match(staged, std::regex(std::regex_replace(temp.path(), std::regex("[\\\\.()]"), "\\$&") +
                                                    "\\\\zek22_inner_[0-9]{1,10}\\.exe")))
        << staged;
    EXPECT_EQ(parts[2].str(), "\"" + staged + "\" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART");
    EXPECT_TRUE(stagedCopies().empty());

    const std::string embedded = readFileBytes(programFromEnvironment("ZEK_FAKE_INSTALLER_FILE"));
    ASSERT_FALSE(embedded.empty());
    EXPECT_TRUE(readFileBytes(report + ".copy") == embedded) << "the staged copy differs from the installer file";
}

// Virus scanners and the system's compatibility assistant open an installer
// for a moment right after it has ended.
TEST_F(FakeInstallerRun, StagedCopyThatAnotherProgramStillHoldsIsDeletedOnceItIsFree) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER",
                                      "hold:500|" + programFromEnvironment("ZEK_FAKE_INSTALLER_FILE"));

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, "The 2.2.0 installer reported an error:\n\nexit status 3\n\n");
    EXPECT_TRUE(stagedCopies().empty());
}

// A program whose install folder lookup throws what a failed allocation
// throws: it ends as a failure, without a box, and leaves no staged copy.
TEST_F(SetupRun, ExceptionInTheRunEndsItWithExitCode1AndNoStagedCopy) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:0");

    const SetupOutcome run = runSetup(programFromEnvironment("ZEK_THROWING_SETUP_PROGRAM"), work.path());

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_TRUE(stagedCopies().empty());
}

}  // namespace
