// The end of a setup run: the options file beside the updater, the error
// boxes when there is no folder or the file cannot be written, and the
// updater's start through the desktop's shell, the shell's automation
// object in the setup program, or directly. (The desktop's own start is seen
// whole in desktop_route_test.cpp, on an X display.)
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/systemtext.h"
#include "setuprun.h"
#include "setuprunner.h"
#include "support/scratch.h"
#include "support/unixlink.h"
#include "support/updaterstarts.h"

namespace {

const std::string kUpdater = kProductFolder + "\\zekupdater.exe";
const std::string kOptionsFile = kProductFolder + "\\zekupdater.l4j.ini";
const std::string kOptionLine = "-Dos.name=\"Windows 10\"\n";
const std::string kSetupName = "ZEKFirmwareUpdateTool-2.2.1-Setup.exe";
const std::string kNoFolderBox =
    "Installation finished, but the install directory could not be located.\nPlease contact ZEK support.";
const std::string kOptionsFileBox = "Could not write Windows 11 compatibility file:\n";

std::wstring wide(const std::string& text) { return toUtf16(text).value(); }

// The desktop's shell windows (served by Wine's desktop process, which runs
// here even with the null window driver) and the shell's automation object.
constexpr const wchar_t* kShellWindows = L"{9BA05972-F6A8-11CF-A442-00A0C90A8F39}";
constexpr const wchar_t* kShellApplication = L"{13709620-C279-11CE-A49E-444553540000}";

std::wstring treatAsKey(const wchar_t* clsid) { return std::wstring(L"CLSID\\") + clsid + L"\\TreatAs"; }

// Makes a class impossible to create for the scope: it is to be treated as a
// class that is not registered, which is all that COM then looks for.
class ScopedUnregisteredClass {
public:
    explicit ScopedUnregisteredClass(const wchar_t* clsid) : clsid_(clsid) {
        const wchar_t* nowhere = L"{5A6F7C2E-0000-4000-8000-5A454B544553}";
        made_ = RegSetKeyValueW(HKEY_CLASSES_ROOT, treatAsKey(clsid).c_str(), nullptr, REG_SZ, nowhere,
                                static_cast<DWORD>((std::wcslen(nowhere) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ScopedUnregisteredClass(const ScopedUnregisteredClass&) = delete;
    ScopedUnregisteredClass& operator=(const ScopedUnregisteredClass&) = delete;
    ~ScopedUnregisteredClass() { reregister(clsid_); }

    bool made() const { return made_; }

    // Also mends what a run of the test that ended early left behind.
    static void reregister(const wchar_t* clsid) { RegDeleteTreeW(HKEY_CLASSES_ROOT, treatAsKey(clsid).c_str()); }

private:
    const wchar_t* clsid_;
    bool made_ = false;
};

// Whether a class can be created here, as the setup program creates it.
bool creatable(const wchar_t* clsidText, DWORD context) {
    CLSID clsid;
    if (CLSIDFromString(clsidText, &clsid) != S_OK) return false;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
    IUnknown* object = nullptr;
    const HRESULT created =
        CoCreateInstance(clsid, nullptr, context, IID_IUnknown, reinterpret_cast<void**>(&object));
    if (object != nullptr) object->Release();
    CoUninitialize();
    return created == S_OK;
}

// Neither shell can start the updater for the scope.
struct ScopedNoShell {
    ScopedUnregisteredClass desktopShell{kShellWindows};
    ScopedUnregisteredClass shellObject{kShellApplication};
    bool made() const { return desktopShell.made() && shellObject.made(); }
};

void reregisterShells() {
    ScopedUnregisteredClass::reregister(kShellWindows);
    ScopedUnregisteredClass::reregister(kShellApplication);
}

class Completion : public SetupRun {
protected:
    void SetUp() override {
        reregisterShells();
        SetupRun::SetUp();
    }

    const std::string setup = programFromEnvironment("ZEK_SETUP_PROGRAM");
};

// The updater started once by a shell: in its own folder, without
// arguments, after the options file was written.
void expectShellStart(const std::vector<UpdaterStart>& starts) {
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].workingFolder, kProductFolder);
    EXPECT_EQ(commandLineArguments(starts[0].commandLine), std::vector<std::string>{kUpdater})
        << starts[0].commandLine;
    EXPECT_EQ(starts[0].optionsFileHex, asHex(kOptionLine)) << "the updater did not find the options file";
}

TEST_F(Completion, WritesTheOptionsFileAndHasAShellStartTheUpdater) {
    const SetupOutcome run = runSetup(setup, work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_EQ(readFileBytes(kOptionsFile), kOptionLine);
    expectShellStart(waitForUpdaterStarts(kProductFolder, 1, kAMomentLonger));
    EXPECT_TRUE(stagedCopies().empty());
}

TEST_F(Completion, WithoutTheDesktopsShellTheShellObjectOfTheSetupProgramStartsTheUpdater) {
    const ScopedUnregisteredClass noDesktopShell(kShellWindows);
    ASSERT_TRUE(noDesktopShell.made());
    ASSERT_FALSE(creatable(kShellWindows, CLSCTX_LOCAL_SERVER));

    const SetupOutcome run = runSetup(setup, work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    const std::vector<UpdaterStart> starts = waitForUpdaterStarts(kProductFolder, 1, kAMomentLonger);
    expectShellStart(starts);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts[0].parent, kSetupName);
    EXPECT_TRUE(stagedCopies().empty());
}

TEST_F(Completion, WithoutEitherShellTheUpdaterStartsDirectlyInTheSetupsFolder) {
    const ScopedNoShell noShell;
    ASSERT_TRUE(noShell.made());
    ASSERT_FALSE(creatable(kShellApplication, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER));

    const SetupOutcome run = runSetup(setup, work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    const std::vector<UpdaterStart> starts = waitForUpdaterStarts(kProductFolder, 1, kAMomentLonger);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].parent, kSetupName);
    EXPECT_EQ(starts[0].workingFolder, work.path());
    EXPECT_EQ(starts[0].commandLine, "\"" + kUpdater + "\"");
    EXPECT_EQ(starts[0].optionsFileHex, asHex(kOptionLine));
    EXPECT_TRUE(stagedCopies().empty());
}

TEST_F(Completion, OptionsFileThatCannotBeOpenedForWritingShowsTheSecondBox) {
    ASSERT_TRUE(CreateDirectoryW(wide(kProductFolder).c_str(), nullptr));
    writeFileBytes(kOptionsFile, "kept");
    SetFileAttributesW(wide(kOptionsFile).c_str(), FILE_ATTRIBUTE_READONLY);
    {
        // Root would write it all the same; tools/wine.sh runs Wine without that override.
        const UniqueHandle writer(CreateFileW(wide(kOptionsFile).c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_FALSE(writer.valid()) << "a read-only file can be written here";
    }

    const SetupOutcome run = runSetup(setup, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, kOptionsFileBox + "open " + kOptionsFile + ": " + systemText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFileBytes(kOptionsFile), "kept");
    EXPECT_TRUE(fileExists(kUpdater)) << "the installer did not run";
    EXPECT_TRUE(waitForUpdaterStarts(kProductFolder, 0, kAMomentLonger).empty()) << "the updater was started";
    EXPECT_TRUE(stagedCopies().empty());
}

TEST_F(Completion, RunningTwiceLeavesTheSameOptionsFile) {
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const SetupOutcome outcome = runSetup(setup, work.path());

        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_FALSE(outcome.boxShown) << outcome.boxBody;
        EXPECT_EQ(readFileBytes(kOptionsFile), kOptionLine);
        EXPECT_EQ(waitForUpdaterStarts(kProductFolder, run, kAMomentLonger).size(), static_cast<std::size_t>(run));
    }
    EXPECT_TRUE(stagedCopies().empty());
}

class FakeCompletion : public FakeInstallerRun {
protected:
    void SetUp() override {
        reregisterShells();
        FakeInstallerRun::SetUp();
    }
};

// The output is read to its end but only its end is kept, so that memory
// stays flat however much an installer writes (see the peak working set in
// scripts/bench.sh). Wine's pipe carries about 32 MiB a second: 800 MiB take
// 25 seconds and end as well; 128 MiB are enough here.
TEST_F(FakeCompletion, InstallerThatWrites128MiBOfOutputGivesASuccessfulRun) {
    const ScopedEnvironment behaviour(
        "ZEK_FAKE_INSTALLER", "chatty:128|" + kProductFolder + "|" + programFromEnvironment("ZEK_STANDIN_UPDATER"));

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_EQ(readFileBytes(kOptionsFile), kOptionLine);
    EXPECT_EQ(waitForUpdaterStarts(kProductFolder, 1).size(), 1u);
    EXPECT_TRUE(stagedCopies().empty());
}

TEST_F(FakeCompletion, InstallerThatEndsWellButInstallsNothingShowsTheFirstBox) {
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "exit:0");

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, kNoFolderBox);
    EXPECT_FALSE(fileExists(kProductFolder));
    EXPECT_EQ(matchingNames(work.path(), "zekupdater*"), std::vector<std::string>{}) << "written beside the setup";
    EXPECT_TRUE(stagedCopies().empty());
}

TEST_F(FakeCompletion, UpdaterThatCannotBeStartedAtAllEndsTheRunWithoutABox) {
    const ScopedNoShell noShell;
    ASSERT_TRUE(noShell.made());
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER", "register:" + kProductFolder);

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_EQ(readFileBytes(kOptionsFile), kOptionLine);
    EXPECT_TRUE(stagedCopies().empty());
}

// A run whose product folder holds a link named like the options file: the
// setup program must not write what the link points to, nor start the updater.
class OptionsFileLink : public FakeCompletion {
protected:
    SetupOutcome runWithOptionsFileLinkedTo(const std::string& target) {
        EXPECT_TRUE(CreateDirectoryW(wide(kProductFolder).c_str(), nullptr));
        const ScopedUnixSymlink link(kOptionsFile, target);
        EXPECT_TRUE(link.made());
        const ScopedEnvironment behaviour(
            "ZEK_FAKE_INSTALLER", "install:" + kProductFolder + "|" + programFromEnvironment("ZEK_STANDIN_UPDATER"));
        SetupOutcome run = runSetup(program, work.path());
        EXPECT_TRUE(waitForUpdaterStarts(kProductFolder, 0, kAMomentLonger).empty()) << "the updater was started";
        return run;
    }
};

TEST_F(OptionsFileLink, ToAnotherFileLeavesThatFileAsItWas) {
    const std::string victim = work.file("victim.txt");
    writeFileBytes(victim, "another program's file");

    const SetupOutcome run = runWithOptionsFileLinkedTo(victim);

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, kOptionsFileBox + "open " + kOptionsFile + ": is a link");
    EXPECT_EQ(readFileBytes(victim), "another program's file");
    EXPECT_TRUE(stagedCopies().empty());
}

TEST_F(OptionsFileLink, ToNowhereCreatesNothingThere) {
    const std::string nowhere = work.file("nowhere.txt");

    const SetupOutcome run = runWithOptionsFileLinkedTo(nowhere);

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, kOptionsFileBox + "open " + kOptionsFile + ": exists although it could not be opened");
    EXPECT_FALSE(fileExists(nowhere));
    EXPECT_TRUE(stagedCopies().empty());
}

FILETIME lastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

TEST_F(FakeCompletion, ReadOnlyOptionsFileThatIsAlreadyRightIsLeftAsItIs) {
    ASSERT_TRUE(CreateDirectoryW(wide(kProductFolder).c_str(), nullptr));
    writeFileBytes(kOptionsFile, kOptionLine);
    const FILETIME longAgo{0x69050000, 0x01D5C036};  // 2020-01-01
    {
        const UniqueHandle file(CreateFileW(wide(kOptionsFile).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &longAgo));
    }
    ASSERT_TRUE(SetFileAttributesW(wide(kOptionsFile).c_str(), FILE_ATTRIBUTE_READONLY));
    const ScopedEnvironment behaviour(
        "ZEK_FAKE_INSTALLER", "install:" + kProductFolder + "|" + programFromEnvironment("ZEK_STANDIN_UPDATER"));

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_EQ(readFileBytes(kOptionsFile), kOptionLine);
    EXPECT_NE(GetFileAttributesW(wide(kOptionsFile).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    const FILETIME written = lastWriteTime(kOptionsFile);
    EXPECT_EQ(CompareFileTime(&written, &longAgo), 0) << "the file was written";
    EXPECT_EQ(waitForUpdaterStarts(kProductFolder, 1).size(), 1u);
}

// The test suite mounts a small tmpfs for this run (see CMakeLists.txt), which
// Wine sees through drive Z:.
TEST_F(FakeCompletion, OptionsFileOnAFullDiskShowsTheWriteErrorAndStartsNoUpdater) {
    std::string why;
    const std::string disk = mountedTmpfs("ZEK_E2E_TMPFS", why);
    if (disk.empty()) GTEST_SKIP() << why;
    const std::string folder = disk + "\\product";
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER",
                                      "fill:" + folder + "|" + programFromEnvironment("ZEK_STANDIN_UPDATER"));

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody,
              kOptionsFileBox + "write " + folder + "\\zekupdater.l4j.ini: " + systemText(ERROR_DISK_FULL));
    // The fake installer left room in the updater's start log: a start would show.
    EXPECT_TRUE(waitForUpdaterStarts(folder, 0, kAMomentLonger).empty()) << "the updater was started";
    EXPECT_TRUE(stagedCopies().empty());
    for (int i = 0; i < 100 && fileExists(folder); ++i) {
        removeTree(folder);
        if (fileExists(folder)) Sleep(50);
    }
}

// Files in the root of drive C, removed at the end of the scope.
class ScopedRootFiles {
public:
    explicit ScopedRootFiles(std::vector<std::string> names) : names_(std::move(names)) { remove(); }
    ScopedRootFiles(const ScopedRootFiles&) = delete;
    ScopedRootFiles& operator=(const ScopedRootFiles&) = delete;
    ~ScopedRootFiles() { remove(); }

private:
    void remove() const {
        // The updater may still be ending.
        for (const std::string& name : names_) {
            for (int i = 0; i < 100 && fileExists("C:\\" + name); ++i) {
                removeTree("C:\\" + name);
                if (fileExists("C:\\" + name)) Sleep(50);
            }
        }
    }
    std::vector<std::string> names_;
};

TEST_F(FakeCompletion, ProductInTheRootOfADriveGetsItsOptionsFileThereAndItsUpdaterStarted) {
    const ScopedRootFiles rootFiles({"zekupdater.exe", "zekupdater.l4j.ini", "zekupdater-starts.log"});
    const ScopedEnvironment behaviour("ZEK_FAKE_INSTALLER",
                                      "install:C:\\|" + programFromEnvironment("ZEK_STANDIN_UPDATER"));

    const SetupOutcome run = runSetup(program, work.path());

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_EQ(readFileBytes("C:\\zekupdater.l4j.ini"), kOptionLine);
    EXPECT_EQ(matchingNames(work.path(), "zekupdater*"), std::vector<std::string>{}) << "written beside the setup";
    const std::vector<UpdaterStart> starts = waitForUpdaterStarts("C:", 1, kAMomentLonger);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(commandLineArguments(starts[0].commandLine), std::vector<std::string>{"C:\\zekupdater.exe"});
    EXPECT_EQ(starts[0].optionsFileHex, asHex(kOptionLine));
}

}  // namespace
