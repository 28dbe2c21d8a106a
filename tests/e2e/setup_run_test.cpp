// The built setup program, run under Wine: with the stand-in product's real
// Inno Setup installer, and with a fake installer that fails, probes or holds
// its own staged file; alone, next to another run, and next to a program of
// another account that made the name of the one-run guard first.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

#include "common/text.h"
#include "platform/systemtext.h"
#include "setuprun.h"
#include "setuprunner.h"
#include "support/otherholder.h"
#include "support/restartdeletions.h"
#include "support/scratch.h"
#include "support/unixlink.h"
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
    // A box may stay up for long, and the process may be ended meanwhile.
    EXPECT_EQ(run.stagedCopiesWhileBoxShown, 0) << "the staged copy or its folder is deleted only after the box";
    EXPECT_TRUE(stagedCopies().empty());
    EXPECT_FALSE(fileExists(kProductFolder));
}

struct OutputCase {
    const char* name;
    const char* behaviour;  // the fake installer's
    std::string shown;      // below the reason and the exit status
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class InstallerOutputRun : public FakeInstallerRun, public ::testing::WithParamInterface<OutputCase> {};

// What the installer wrote, in its own words: wide characters as text, no
// escape sequence, control or override, and no NUL that pushes a line out.
TEST_P(InstallerOutputRun, BoxShowsTheOutputAsTextBelowTheReasonAndExitStatus) {
    ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", GetParam().behaviour);

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, "The 2.2.0 installer reported an error:\n\nexit status 3\n\n" + GetParam().shown);
    EXPECT_TRUE(stagedCopies().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, InstallerOutputRun,
    ::testing::Values(
        // A NUL byte after each ASCII letter, no byte order mark.
        OutputCase{"Utf16", "utf16", "Cannot replace zekupdater.exe: the file is in use."},
        OutputCase{"Utf16WithByteOrderMark", "utf16bom", "\u65E5\u672C \U0001F642 zekupdater.exe"},
        OutputCase{"EscapesAndAnOverride", "escapes", "Error: cannot replace \uFFFDexe.updater\uFFFD"},
        OutputCase{"NulsBetweenTwoLines", "nuls:100000", "first line\r\nlast line"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Windows folder's Temp moved aside for a test and something else put
// in its place; put back at the end of the scope.
class WindowsTempReplaced {
public:
    explicit WindowsTempReplaced(const std::string& folder) : folder_(folder), aside_(folder + ".zek-aside") {
        // What a test cut short left.
        if (fileExists(aside_) && !fileExists(folder_ + "\\..\\Temp")) MoveFileW(toUtf16(aside_)->c_str(), toUtf16(folder_)->c_str());
        moved_ = MoveFileW(toUtf16(folder_)->c_str(), toUtf16(aside_)->c_str());
    }
    ~WindowsTempReplaced() {
        if (!moved_) return;
        setUnixMode(folder_, 0755);
        removeTree(folder_);
        MoveFileW(toUtf16(aside_)->c_str(), toUtf16(folder_)->c_str());
    }
    WindowsTempReplaced(const WindowsTempReplaced&) = delete;
    WindowsTempReplaced& operator=(const WindowsTempReplaced&) = delete;

    bool moved() const { return moved_; }

private:
    std::string folder_;
    std::string aside_;
    bool moved_ = false;
};

// What is in the Windows Temp's place, and what the open of it gives.
struct UnusableCase {
    const char* name;
    bool (*make)(const std::string& folder);
    DWORD code;
};

void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

class UnusableWindowsTemp : public FakeInstallerRun, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableWindowsTemp, FailsStagingAtOnceWithTheOpenErrorForItsPath) {
    ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:0");
    SetupOutcome run;
    {
        const WindowsTempReplaced replaced(windowsTemp);
        ASSERT_TRUE(replaced.moved()) << "cannot move " << windowsTemp << " aside: " << GetLastError();
        ASSERT_TRUE(GetParam().make(windowsTemp));
        run = runSetup(program, work.path());
    }

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, "Could not stage installer: open " + windowsTemp + ": " + systemText(GetParam().code));
    EXPECT_TRUE(fileExists(windowsTemp + "\\..\\Temp")) << "the Windows Temp was not put back";
    EXPECT_EQ(matchingNames(temp.path(), "*").size(), 2u) << "the run wrote into the user's temporary folder";
}

INSTANTIATE_TEST_SUITE_P(
    Places, UnusableWindowsTemp,
    ::testing::Values(UnusableCase{"Missing", [](const std::string&) { return true; }, ERROR_FILE_NOT_FOUND},
                      UnusableCase{"AFile",
                                   [](const std::string& folder) {
                                       writeFileBytes(folder, "not a folder");
                                       return fileExists(folder);
                                   },
                                   ERROR_DIRECTORY},
                      // Wine runs the program without root's override of
                      // file permissions (tools/wine.sh).
                      UnusableCase{"Unreadable",
                                   [](const std::string& folder) {
                                       return CreateDirectoryW(toUtf16(folder)->c_str(), nullptr) &&
                                              setUnixMode(folder, 0);
                                   },
                                   ERROR_ACCESS_DENIED}),
    [](const auto& info) { return std::string(info.param.name); });

std::string quotedForRegex(const std::string& text) {
    return std::regex_replace(text, std::regex("[\\\\.()]"), "\\$&");
}

// What the fake installer saw of itself while it ran: its staged file, its
// folder, its environment.
// TMP and TEMP name another folder, which exists or not: the run stages in
// the Windows folder's Temp all the same and leaves the other folder alone.
class ElsewhereTemp : public FakeInstallerRun, public ::testing::WithParamInterface<bool> {};

TEST_P(ElsewhereTemp, InstallerRunsFromAFolderOfTheRunsOwnInTheWindowsTempThatNoOneElseCanChange) {
    const std::string userTemp = GetParam() ? temp.path() : temp.file("does not exist");
    const ScopedEnvironment tmpHere("TMP", userTemp);
    const ScopedEnvironment tempHere("TEMP", userTemp);
    const std::string report = work.file("probe.txt");
    ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "probe:" + report);

    runSetup(program, work.path());

    const std::string probe = readFileBytes(report);
    ASSERT_FALSE(probe.empty()) << "the fake installer did not run";
    EXPECT_NE(probe.find("open-for-writing=32\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("rename=32\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("delete=32\n"), std::string::npos) << probe;

    std::smatch parts;
    ASSERT_TRUE(std::regex_search(
        probe, parts,
        std::regex("path=(.*)\ncommandline=(.*)\nTMP=(.*)\nTEMP=(.*)\ncurrent=(.*)\nfolder-mode=(.*)\n"
                   "folder-rename=(.*)\nfolder-entries=(.*)\n")))
        << probe;
    const std::string staged = parts[1].str();
    // The staging folder's final path, by which the run reaches all in it.
    const std::string reached = finalFolderPath(windowsTemp);
    std::smatch names;
    ASSERT_TRUE(std::regex_match(staged, names,
                                 std::regex(quotedForRegex(reached) +
                                            "\\\\(zek22_[0-9]{1,10})\\\\(zek22_inner_[0-9]{1,10}\\.exe)")))
        << staged;
    const std::string folder = reached + "\\" + names[1].str();
    std::cout << "user's TEMP: " << userTemp << "\nstaged copy: " << staged << "\ninstaller's TMP: " << parts[3].str()
              << "\ninstaller's TEMP: " << parts[4].str() << "\ninstaller's current folder: " << parts[5].str()
              << "\nstaging folder's Unix mode: " << parts[6].str() << "\n";
    EXPECT_EQ(parts[2].str(), "\"" + staged + "\" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART");
    // Where the installer unpacks what it runs next.
    EXPECT_EQ(parts[3].str(), folder);
    EXPECT_EQ(parts[4].str(), folder);
    // Not the folder the setup was started from, where others may have put DLLs.
    EXPECT_EQ(parts[5].str(), folder) << "the installer's current folder is not its staging folder";
    // Wine turns the folder's entries for SYSTEM and Administrators into the
    // owner's and the group's bits; others get nothing.
    const long mode = std::stol(parts[6].str());
    EXPECT_EQ(mode & 0170000, 0040000) << "not a folder: " << std::oct << mode;
    EXPECT_EQ(mode & 07, 0) << "others have access: " << std::oct << mode;
    EXPECT_EQ(parts[7].str(), "32") << "the folder can be renamed while the run uses it";
    EXPECT_EQ(parts[8].str(), names[2].str() + " ") << "the folder holds the staged copy alone";
    EXPECT_TRUE(stagedCopies().empty());
    EXPECT_EQ(matchingNames(temp.path(), "*").size(), 2u) << "the run wrote into the user's temporary folder";
    EXPECT_FALSE(fileExists(temp.file("does not exist")));

    const std::string embedded = readFileBytes(programFromEnvironment("ZEK_FAKE_INSTALLER_FILE"));
    ASSERT_FALSE(embedded.empty());
    EXPECT_TRUE(readFileBytes(report + ".copy") == embedded) << "the staged copy differs from the installer file";
}

INSTANTIATE_TEST_SUITE_P(UserTemp, ElsewhereTemp, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Exists" : "Missing"); });

// The fake installer's report after "second-stage=": what it saw of itself.
std::string reportValue(const std::string& report, const std::string& name) {
    std::smatch value;
    return std::regex_search(report, value, std::regex("(^|\n)" + name + "=([^\n]*)")) ? value[2].str() : "";
}

// What a folder holds, "." and ".." left out.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : matchingNames(folder, "*")) {
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

// Waits, 30 seconds at most, until `done` says so.
template <typename Done>
bool waitUntil(const Done& done) {
    for (int waited = 0; waited < 30000; waited += 2) {
        if (done()) return true;
        Sleep(2);
    }
    return done();
}

// An administrator's redirection of the Windows Temp through a link
// (C:\windows\Temp -> j -> d1), which a user re-points to d2 as soon as the
// run's folder has appeared in d1, with a folder of the same name made ready
// in d2. The run goes on in d1, by the folder's final path, and nothing of
// it reaches d2.
class RepointedWindowsTemp : public FakeInstallerRun {
protected:
    // Runs `setup` so; once j leads to d2, writes the file `go` (none when
    // empty). Gives the run's outcome; the name of the run's folder in
    // folderInD1.
    SetupOutcome runRepointed(const std::string& setup, const std::string& go = "") {
        auto link = std::make_unique<ScopedUnixSymlink>(j, d1.path());
        EXPECT_TRUE(link->made());
        const WindowsTempReplaced replaced(windowsTemp);
        EXPECT_TRUE(replaced.moved()) << "cannot move " << windowsTemp << " aside: " << GetLastError();
        const ScopedUnixSymlink redirected(windowsTemp, j);
        EXPECT_TRUE(redirected.made());
        UniqueHandle started = startProgram(setup, "");
        EXPECT_TRUE(started.valid());
        const bool appeared = waitUntil([&] { return !matchingNames(d1.path(), "zek22_*").empty(); });
        // The user readies a folder of that name in d2 for what follows.
        if (appeared) {
            folderInD1 = matchingNames(d1.path(), "zek22_*")[0];
            CreateDirectoryW(toUtf16(d2.file(folderInD1))->c_str(), nullptr);
        }
        link.reset();
        link = std::make_unique<ScopedUnixSymlink>(j, d2.path());
        EXPECT_TRUE(link->made()) << "j was not re-pointed";
        if (!go.empty()) writeFileBytes(go, "");
        SetupOutcome run = readBoxAndWait(std::move(started), work.path());
        EXPECT_TRUE(appeared) << "the run's folder did not appear in d1";
        return run;
    }

    // What d2 holds afterwards, for the closing lines of a test's output.
    std::string inD2() const {
        return ::testing::PrintToString(entriesOf(d2.path())) + ", in " + folderInD1 + ": " +
               ::testing::PrintToString(entriesOf(d2.file(folderInD1)));
    }

    void expectNothingReachedD2() const {
        EXPECT_EQ(entriesOf(d2.path()), std::vector<std::string>{folderInD1});
        EXPECT_EQ(entriesOf(d2.file(folderInD1)), std::vector<std::string>{}) << "the run reached the other folder";
        EXPECT_EQ(entriesOf(d1.path()), std::vector<std::string>{}) << "the run left its folder";
        EXPECT_TRUE(fileExists(windowsTemp + "\\..\\Temp")) << "the Windows Temp was not put back";
    }

    const ScratchFolder d1{"zekd1"};
    const ScratchFolder d2{"zekd2"};
    const std::string j = work.file("j");
    std::string folderInD1;
};

// The installer's second stage, which it unpacks into its TMP after the
// re-pointing, does not reach d2 either.
TEST_F(RepointedWindowsTemp, InstallerRunsInTheCheckedFolderByItsFinalPath) {
    const std::string report = work.file("probe.txt");
    const std::string go = work.file("go");
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "await:" + report + "|" + go);

    const SetupOutcome run = runRepointed(program, go);

    const std::string probe = readFileBytes(report);
    ASSERT_FALSE(probe.empty()) << "the fake installer did not run; the run's box: " << run.boxBody
                                << "\nd2 afterwards: " << inD2();
    const std::string staged = reportValue(probe, "path");
    const std::string folder = staged.substr(0, staged.rfind('\\'));
    std::cout << "d1: " << d1.path() << "\nd2: " << d2.path() << "\ninstaller: " << staged
              << "\ninstaller's TMP: " << reportValue(probe, "TMP") << "\ninstaller's TEMP: " << reportValue(probe, "TEMP")
              << "\ninstaller's current folder: " << reportValue(probe, "current")
              << "\nits second stage: " << reportValue(probe, "second-stage")
              << "\nd2 afterwards: " << inD2() << "\n";
    EXPECT_TRUE(std::regex_match(folder, std::regex(quotedForRegex(finalFolderPath(d1.path())) + "\\\\zek22_[0-9]{1,10}")))
        << folder;
    EXPECT_EQ(reportValue(probe, "commandline"), "\"" + staged + "\" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART");
    EXPECT_EQ(reportValue(probe, "TMP"), folder);
    EXPECT_EQ(reportValue(probe, "TEMP"), folder);
    EXPECT_EQ(reportValue(probe, "current"), folder);
    EXPECT_EQ(reportValue(probe, "second-stage"), "\\\\?\\" + folder + "\\is-FAKE1.tmp\\setup.tmp");
    expectNothingReachedD2();
}

// The stand-in product's real Inno Setup installer, whose second stage
// (is-*.tmp) goes into its TMP: it installs, and nothing reaches d2.
TEST_F(RepointedWindowsTemp, RealInstallerInstallsAndNothingReachesTheOtherFolder) {
    const SetupOutcome run = runRepointed(programFromEnvironment("ZEK_SETUP_PROGRAM"));

    std::cout << "exit code " << run.exitCode << "\nd2 afterwards: " << inD2() << "\n";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_TRUE(fileExists(kProductFolder + "\\zekupdater.exe"));
    expectNothingReachedD2();
}

// The installer does not start in the folder the setup was started from (a
// Downloads folder, say, where a DLL may wait for it), but in its staging
// folder, whatever the setup's current folder.
TEST_F(FakeInstallerRun, InstallerStartsInItsStagingFolderNotInTheSetupsCurrentFolder) {
    const ScratchFolder downloads{"zekdownloads"};
    ASSERT_TRUE(SetCurrentDirectoryW(toUtf16(downloads.path())->c_str()));
    const std::string report = work.file("probe.txt");
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "probe:" + report);

    runSetup(program, work.path());
    SetCurrentDirectoryW(toUtf16(work.path())->c_str());

    const std::string probe = readFileBytes(report);
    ASSERT_FALSE(probe.empty()) << "the fake installer did not run";
    const std::string staged = reportValue(probe, "path");
    EXPECT_EQ(reportValue(probe, "current"), staged.substr(0, staged.rfind('\\')));
    EXPECT_NE(reportValue(probe, "current"), downloads.path());
}

// A run ended while its installer runs (a killed setup, a power cut) leaves
// its folder and staged copy; the next run deletes them, and leaves a
// zek22_ folder that was made otherwise, which may be another's.
TEST_F(FakeInstallerRun, NextRunSweepsWhatAKilledRunLeftAndKeepsAFolderMadeOtherwise) {
    const std::string other = windowsTemp + "\\zek22_4000000021";
    ASSERT_TRUE(CreateDirectoryW(toUtf16(other)->c_str(), nullptr));
    writeFileBytes(other + "\\theirs.txt", "another's");
    const std::string report = work.file("probe.txt");
    {
        const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "await:" + report + "|" + work.file("never"));
        const UniqueHandle setup = startProgram(program, "");
        ASSERT_TRUE(setup.valid());
        ASSERT_TRUE(waitUntil([&] { return fileExists(report + ".started"); })) << "the installer did not start";
        TerminateProcess(setup.get(), 9);
        WaitForSingleObject(setup.get(), 10000);
        const DWORD installerId = std::stoul(readFileBytes(report + ".started"));
        const UniqueHandle installer(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, installerId));
        ASSERT_TRUE(installer.valid());
        TerminateProcess(installer.get(), 9);
        WaitForSingleObject(installer.get(), 10000);
    }
    const std::vector<std::string> before = stagedCopies();
    std::vector<std::string> killedRuns;
    for (const std::string& name : before) {
        if (windowsTemp + "\\" + name != other) killedRuns.push_back(name);
    }
    ASSERT_EQ(killedRuns.size(), 1u) << ::testing::PrintToString(before);
    const std::string killed = windowsTemp + "\\" + killedRuns[0];
    std::cout << "before the next run: " << ::testing::PrintToString(before) << ", in " << killedRuns[0] << ": "
              << ::testing::PrintToString(matchingNames(killed, "*")) << "\n";
    ASSERT_EQ(matchingNames(killed, "zek22_inner_*.exe").size(), 1u);
    const std::vector<std::string> listedBefore = deletionsAtRestart();

    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:0");
    runSetup(program, work.path());

    const std::vector<std::string> after = stagedCopies();
    std::cout << "after it: " << ::testing::PrintToString(after) << "\n";
    EXPECT_FALSE(fileExists(killed)) << "the killed run's folder is left";
    EXPECT_EQ(after, std::vector<std::string>{"zek22_4000000021"});
    EXPECT_EQ(readFileBytes(other + "\\theirs.txt"), "another's");
    EXPECT_EQ(deletionsAtRestart(), listedBefore);
    removeTree(other);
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

// A program that keeps the staged copy open for good: the copy goes when
// Windows next starts, and its folder after it, behind what was listed
// before.
TEST_F(FakeInstallerRun, StagedCopyStillHeldAfterTheRetriesIsDeletedAtTheNextRestartBeforeItsFolder) {
    const std::string earlier = work.file("listed before");
    writeFileBytes(earlier, "x");
    ASSERT_TRUE(MoveFileExW(toUtf16(earlier)->c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER",
                                      "hold:4000|" + programFromEnvironment("ZEK_FAKE_INSTALLER_FILE"));

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.boxBody, "The 2.2.0 installer reported an error:\n\nexit status 3\n\n");
    const std::vector<std::string> left = stagedCopies();
    ASSERT_EQ(left.size(), 1u);
    const std::string folder = finalFolderPath(windowsTemp) + "\\" + left[0];
    const std::vector<std::string> copies = matchingNames(folder, "zek22_inner_*.exe");
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = folder + "\\" + copies[0];
    EXPECT_EQ(matchingNames(folder, "*").size(), 3u) << "more than the copy is left in " << folder;
    const std::vector<std::string> listed = deletionsAtRestart();
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(listed.end() - 3, listed.end()),
              (std::vector<std::string>{earlier, copy, folder}));

    for (const std::string& path : {earlier, copy, folder}) forgetDeletionAtRestart(path);
    for (int i = 0; i < 100 && fileExists(copy); ++i) {
        if (!DeleteFileW(toUtf16(copy)->c_str())) Sleep(100);
    }
    EXPECT_FALSE(fileExists(copy)) << "the holder did not let go";
    EXPECT_TRUE(RemoveDirectoryW(toUtf16(folder)->c_str())) << "error " << GetLastError();
}

// The staged copy's path in a box that begins "Could not stage installer:
// <step> <copy>: ", the copy in a staging folder in the Windows Temp; empty
// when the box says otherwise.
std::string stagedCopyInBox(const std::string& body, const std::string& step, const std::string& windowsTemp) {
    std::smatch parts;
    const std::regex box("Could not stage installer: " + step + " (" + quotedForRegex(windowsTemp) +
                         "\\\\zek22_[0-9]{1,10}\\\\zek22_inner_[0-9]{1,10}\\.exe): [\\s\\S]*");
    return std::regex_match(body, parts, box) ? parts[1].str() : "";
}

// The Windows Temp on a disk with less room than the staged copy needs (a
// tmpfs that the test suite mounts, see CMakeLists.txt): the staging folder
// is made and passes its checks, the copy's write fails, and neither is left.
// The Windows Temp is a folder inside the tmpfs: Wine gives no final path
// of any form for the root of a volume mounted below a drive's folder.
TEST_F(FakeInstallerRun, FullDiskFailsStagingWithTheWriteErrorAndLeavesNothing) {
    std::string why;
    const std::string disk = mountedTmpfs("ZEK_E2E_TEMP_TMPFS", why);
    if (disk.empty()) GTEST_SKIP() << why;
    const std::string smallTemp = disk + "\\Temp";
    removeTree(smallTemp);
    ASSERT_TRUE(CreateDirectoryW(toUtf16(smallTemp)->c_str(), nullptr)) << "error " << GetLastError();
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:0");
    const std::vector<std::string> listedBefore = deletionsAtRestart();
    SetupOutcome run;
    std::vector<std::string> left;
    std::string reached;
    {
        const WindowsTempReplaced replaced(windowsTemp);
        ASSERT_TRUE(replaced.moved()) << "cannot move " << windowsTemp << " aside: " << GetLastError();
        const ScopedUnixSymlink onTheSmallDisk(windowsTemp, smallTemp);
        ASSERT_TRUE(onTheSmallDisk.made());
        run = runSetup(program, work.path());
        left = matchingNames(windowsTemp, "*");
        reached = finalFolderPath(windowsTemp);
    }
    removeTree(smallTemp);

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    // The run reaches the folder by its final path on the small disk.
    const std::string copy = stagedCopyInBox(run.boxBody, "write", reached);
    ASSERT_FALSE(copy.empty()) << run.boxBody;
    EXPECT_EQ(run.boxBody, "Could not stage installer: write " + copy + ": " + systemText(ERROR_DISK_FULL));
    EXPECT_EQ(left.size(), 2u) << "the run left something in the Windows Temp";
    EXPECT_EQ(deletionsAtRestart(), listedBefore);
    EXPECT_FALSE(fileExists(kProductFolder));
}

// A virus scanner that opens the just written copy without sharing and keeps
// it longer than the run waits for it (that copy of the program holds it for
// three seconds): staging fails with the open error, and the copy and its
// folder go once the scanner lets go.
TEST_F(SetupRun, StagedCopyHeldPastTheWaitFailsStagingWithTheOpenErrorAndLeavesNothing) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:0");
    const ScopedEnvironment scan("ZEK_SCANNED_COPY_MS", "3000");
    const std::vector<std::string> listedBefore = deletionsAtRestart();

    const DWORD start = GetTickCount();
    const SetupOutcome run = runSetup(programFromEnvironment("ZEK_SCANNED_SETUP_PROGRAM"), work.path());
    const DWORD took = GetTickCount() - start;

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    const std::string copy = stagedCopyInBox(run.boxBody, "open", finalFolderPath(windowsTemp));
    ASSERT_FALSE(copy.empty()) << run.boxBody;
    EXPECT_EQ(run.boxBody, "Could not stage installer: open " + copy + ": " + systemText(ERROR_SHARING_VIOLATION));
    EXPECT_GE(took, 2000u) << "the run did not wait for the scanner";
    EXPECT_TRUE(stagedCopies().empty());
    EXPECT_EQ(deletionsAtRestart(), listedBefore);
    EXPECT_FALSE(fileExists(kProductFolder));
}

// How a program ends that a C++ exception ends, in practice memory running
// out: through the catch in main, or through std::terminate for one thrown
// where none may be. The install folder lookup of that copy of the program
// throws.
struct ExceptionCase {
    const char* name;
    const char* lookup;  // what the lookup does: "throw" or "terminate"
};

void PrintTo(const ExceptionCase& c, std::ostream* out) { *out << c.name; }

class ExceptionInTheRun : public SetupRun, public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(ExceptionInTheRun, EndsItWithExitCode1AndNoStagedCopy) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:0");
    const ScopedEnvironment lookup("ZEK_THROWING_LOOKUP", GetParam().lookup);

    const SetupOutcome run = runSetup(programFromEnvironment("ZEK_THROWING_SETUP_PROGRAM"), work.path());

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_TRUE(stagedCopies().empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, ExceptionInTheRun,
                         ::testing::Values(ExceptionCase{"CaughtInMain", "throw"},
                                           ExceptionCase{"ThroughTerminate", "terminate"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One run at a time: the name that the setup program waits for.
const std::wstring kOneRunAtATime = L"Global\\ZEK Firmware Update Tool 2.2.1 Setup";

// Another run holds the name for a few seconds; this one waits until it
// has ended.
TEST_F(FakeInstallerRun, RunWaitsWhileAnotherRunHoldsTheName) {
    OtherHolder otherRun(kOneRunAtATime, L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)");
    ASSERT_TRUE(otherRun.holds()) << otherRun.error();
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:2");
    constexpr DWORD kOtherRunMs = 3000;
    const DWORD start = GetTickCount();
    std::thread otherRunEnds([&] {
        Sleep(kOtherRunMs);
        otherRun.release();
    });

    const SetupOutcome run = runSetup(program, work.path());
    const DWORD took = GetTickCount() - start;
    otherRunEnds.join();

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.boxBody, "The 2.2.0 installer reported an error:\n\nexit status 2\n\n");
    EXPECT_GE(took, kOtherRunMs) << "the run went on while another held the name";
}

// A first run's box left open, on a locked screen say: a second start does
// not wait for someone to answer it.
TEST_F(FakeInstallerRun, SecondStartGoesOnWhileTheFirstRunsBoxIsUp) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:2");
    UniqueHandle firstRun = startProgram(program, "");
    ASSERT_TRUE(firstRun.valid());
    ASSERT_TRUE(showsBox(firstRun)) << "the first run showed no box";

    const ScratchFolder secondWork("zekwork");
    const DWORD start = GetTickCount();
    const SetupOutcome second = runSetup(program, secondWork.path());
    const DWORD took = GetTickCount() - start;
    const bool firstStillUp = WaitForSingleObject(firstRun.get(), 0) == WAIT_TIMEOUT;
    const SetupOutcome first = readBoxAndWait(std::move(firstRun), work.path());

    EXPECT_EQ(second.exitCode, 1u);
    EXPECT_EQ(second.boxBody, "The 2.2.0 installer reported an error:\n\nexit status 2\n\n");
    EXPECT_LT(took, 10000u) << "the second start waited for the first run's box";
    EXPECT_TRUE(firstStillUp);
    EXPECT_EQ(first.exitCode, 1u);
    EXPECT_TRUE(first.boxShown);
    RecordProperty("secondStartMilliseconds", static_cast<int>(took));
}

// A standard user's program made the name first and holds it: the run goes
// on at once and installs, whether the name's owner is another account or
// the name cannot be opened at all.
class NameHeldByAnotherAccount : public SetupRun, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(NameHeldByAnotherAccount, DoesNotDelayTheRun) {
    const OtherHolder planted(kOneRunAtATime, GetParam());
    ASSERT_TRUE(planted.holds()) << planted.error();

    const DWORD start = GetTickCount();
    const SetupOutcome run = runSetup(programFromEnvironment("ZEK_SETUP_PROGRAM"), work.path());
    const DWORD took = GetTickCount() - start;

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_LT(took, 30000u);
    EXPECT_TRUE(fileExists(kProductFolder + "\\zekupdater.l4j.ini")) << "the run did not install";
    EXPECT_EQ(waitForUpdaterStarts(kProductFolder, 1, kAMomentLonger).size(), 1u);
    EXPECT_TRUE(stagedCopies().empty());
}

INSTANTIATE_TEST_SUITE_P(Owners, NameHeldByAnotherAccount,
                         ::testing::Values(L"O:BUD:(A;;GA;;;WD)", L"O:BUD:P"),
                         [](const auto& info) { return info.index == 0 ? "OwnedByUsers" : "ClosedToOthers"; });

}  // namespace
