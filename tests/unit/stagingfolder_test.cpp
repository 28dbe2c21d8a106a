// The staging folder: a folder of the run's own in the Windows folder's
// Temp, whatever TMP and TEMP say, closed to all but SYSTEM and
// Administrators, held while the run uses it, and deleted with all it holds.
#include "installer/stagingfolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/files.h"
#include "platform/protectedfolder.h"
#include "platform/systemtext.h"
#include "support/handleneutral.h"
#include "support/restartdeletions.h"
#include "support/scratch.h"
#include "support/unixlink.h"
#include "unittest.h"

namespace {

using Names = std::vector<std::string>;

std::wstring wide(const std::string& text) { return toUtf16(text).value(); }

bool isSid(PSID sid, WELL_KNOWN_SID_TYPE type) { return sid != nullptr && IsWellKnownSid(sid, type); }

TEST(ProtectedFolderSecurity, GivesSystemAndAdministratorsAloneFullAccessThatAllInsideInherits) {
    const auto built = protectedFolderSecurity();
    ASSERT_FALSE(built.error) << built.error->text;
    const PSECURITY_DESCRIPTOR descriptor = built.value.get();

    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
    EXPECT_TRUE(isSid(owner, WinBuiltinAdministratorsSid)) << "the owner is not Administrators";

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "the folder would inherit the temporary folder's entries";

    BOOL present = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl != nullptr) << "no DACL gives everyone access";
    ASSERT_EQ(dacl->AceCount, 2);
    const WELL_KNOWN_SID_TYPE expected[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &entry));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << "entry " << i;
        EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) << "entry " << i;
        EXPECT_EQ(allowed->Mask, static_cast<DWORD>(FILE_ALL_ACCESS)) << "entry " << i;
        EXPECT_TRUE(isSid(const_cast<DWORD*>(&allowed->SidStart), expected[i])) << "entry " << i;
    }
    EXPECT_TRUE(isProtectedFolderSecurity(descriptor));
}

// The security a folder may show when it is read back: only what the
// program made passes.
struct ReadBackCase {
    const char* name;
    const wchar_t* sddl;
    bool passes;
};

void PrintTo(const ReadBackCase& c, std::ostream* out) { *out << c.name; }

class ProtectedFolderReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ProtectedFolderReadBack, PassesOnlyWhatTheProgramCreated) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(GetParam().sddl, SDDL_REVISION_1, &descriptor,
                                                                     nullptr));
    EXPECT_EQ(isProtectedFolderSecurity(descriptor), GetParam().passes);
    LocalFree(descriptor);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ProtectedFolderReadBack,
    ::testing::Values(
        ReadBackCase{"AsCreated", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", true},
        ReadBackCase{"AsNtfsMarksIt", L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", true},
        // What an unelevated program of the same user can make.
        ReadBackCase{"OwnedByAUser", L"O:S-1-5-21-1-2-3-1001D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        ReadBackCase{"OwnedBySystem", L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        ReadBackCase{"Inheriting", L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        ReadBackCase{"UsersMayWrite", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)", false},
        ReadBackCase{"EveryoneMayRead", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;WD)", false},
        ReadBackCase{"NotInheritedInside", L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)", false},
        ReadBackCase{"AdministratorsOnly", L"O:BAD:P(A;OICI;FA;;;BA)", false},
        ReadBackCase{"NoDacl", L"O:BA", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsTempFolder, IsTheWindowsFoldersTemp) {
    const auto folder = windowsTempFolder();
    ASSERT_FALSE(folder.error) << folder.error->text;
    // Wine's Windows folder is C:\windows.
    if (!systemKeepsSecurityAsGiven()) {
        EXPECT_EQ(folder.value, "C:\\windows\\Temp");
    }
    EXPECT_TRUE(fileExists(folder.value)) << folder.value;
}

std::string quotedForRegex(const std::string& text) { return std::regex_replace(text, std::regex("[\\\\.()]"), "\\$&"); }

// The folder's final path with a drive letter; empty when the system cannot tell.
std::string letteredFinalPathOf(const std::string& folder) {
    auto opened = openFolderToRead(folder);
    if (opened.error) return {};
    auto final = dosFinalPathName(opened.value.get(), folder);
    return final.error ? std::string() : driveLetterPath(final.value).value_or(std::string());
}

// The deletion's buffers, too big for a test's stack.
FolderDeletion& deletionOfTests() {
    static FolderDeletion deletion;
    return deletion;
}

// Each test stages with TMP and TEMP naming a folder of its own, which
// staging leaves alone.
class StagingFolder : public HandleNeutralTest {
protected:
    void TearDown() override {
        deleteStagingFolder(claim, deletion);
        EXPECT_EQ(folderEntries(userTemp.path()), Names{}) << "staging touched the user's temporary folder";
        HandleNeutralTest::TearDown();
    }

    const std::string windowsTemp = windowsTempFolder().value;
    const std::string windowsTempFinal = letteredFinalPathOf(windowsTemp);
    ScratchFolder userTemp{"zekunit"};
    ScopedEnvironment tmp{"TMP", userTemp.path()};
    ScopedEnvironment tempVariable{"TEMP", userTemp.path()};
    StagingFolderClaim claim;
    FolderDeletion& deletion = deletionOfTests();
};

TEST_F(StagingFolder, IsANewFolderInTheWindowsTempThatNoOneElseCanEnterRenameOrDelete) {
    const auto created = createStagingFolder(windowsTemp, claim);

    ASSERT_FALSE(created.error) << created.error->text;
    const std::string& folder = created.value;
    // Its final path: Wine spells the folder "temp".
    EXPECT_TRUE(std::regex_match(folder, std::regex(quotedForRegex(windowsTempFinal) + "\\\\zek22_(0|[1-9][0-9]{0,9})")))
        << folder;
    EXPECT_TRUE(claim.name.created);
    EXPECT_EQ(claim.name.path, wide(folder));
    EXPECT_TRUE(claim.held.valid());
    // Wine turns the entries for SYSTEM and Administrators into the owner's
    // and the group's mode bits: others get nothing.
    const long mode = unixMode(folder);
    EXPECT_EQ(mode & 0170000, 0040000) << std::oct << mode;
    EXPECT_EQ(mode & 07, 0) << "others have access: " << std::oct << mode;

    EXPECT_FALSE(MoveFileW(wide(folder).c_str(), wide(folder + "-moved").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(RemoveDirectoryW(wide(folder).c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Others may still work inside it.
    writeFileBytes(folder + "\\inside.txt", "x");
    EXPECT_EQ(readFileBytes(folder + "\\inside.txt"), "x");

    deleteStagingFolder(claim, deletion);
    EXPECT_FALSE(fileExists(folder));
    EXPECT_FALSE(claim.name.created);
}

TEST_F(StagingFolder, TmpAndTempNamingAFolderThatDoesNotExistChangeNothing) {
    const ScopedEnvironment tmpHere{"TMP", userTemp.file("missing")};
    const ScopedEnvironment tempHere{"TEMP", userTemp.file("missing")};

    const auto created = createStagingFolder(windowsTemp, claim);

    ASSERT_FALSE(created.error) << created.error->text;
    EXPECT_EQ(created.value.rfind(windowsTempFinal + "\\zek22_", 0), 0u) << created.value;
}

TEST_F(StagingFolder, SkipsNamesThatExistAndLeavesThemAlone) {
    const std::string taken = windowsTemp + "\\zek22_4000000007";
    const std::string takenFolder = windowsTemp + "\\zek22_4000000008";
    writeFileBytes(taken, "someone else's file");
    ASSERT_TRUE(CreateDirectoryW(wide(takenFolder).c_str(), nullptr));
    ScriptedNumbers numbers({4000000007u, 4000000008u, 4000000009u});

    const auto created = createStagingFolder(windowsTemp, claim, numbers.source());

    EXPECT_FALSE(created.error) << created.error->text;
    EXPECT_EQ(created.value, windowsTempFinal + "\\zek22_4000000009");
    EXPECT_EQ(numbers.draws(), 3);
    deleteStagingFolder(claim, deletion);
    EXPECT_FALSE(fileExists(windowsTemp + "\\zek22_4000000009"));
    EXPECT_EQ(readFileBytes(taken), "someone else's file");
    EXPECT_TRUE(fileExists(takenFolder));
    removeTree(taken);
    removeTree(takenFolder);
}

// A folder that fails its checks may be another's, which a program put at
// the name between its creation and its open: the clean-up leaves it. Wine
// reads its own user back as the owner, so that a comparison of the
// security refuses the folder that staging made.
TEST_F(StagingFolder, FolderThatFailsItsChecksIsAnOpenErrorAndLeftAlone) {
    if (systemKeepsSecurityAsGiven()) GTEST_SKIP() << "the system keeps security as given: the check passes";
    ScriptedNumbers numbers({4000000011u});
    const std::string path = windowsTemp + "\\zek22_4000000011";

    const auto created = createStagingFolder(windowsTemp, claim, numbers.source(), {.compareSecurity = true});

    ASSERT_TRUE(created.error);
    EXPECT_EQ(created.error->text, "open " + path + ": its security is not as the program made it");
    EXPECT_EQ(created.value, "");
    EXPECT_FALSE(claim.name.created) << "the clean-up would delete what another put there";
    EXPECT_FALSE(claim.held.valid());
    writeFileBytes(path + "\\theirs.txt", "another's");
    deleteStagingFolder(claim, deletion);
    EXPECT_EQ(readFileBytes(path + "\\theirs.txt"), "another's");
    removeTree(path);
}

// What the program holds open in place of the folder it created, as when
// another program swapped something in between the creation and the open.
struct SwappedCase {
    const char* name;
    // Makes what lies at `path`, a link to `elsewhere` kept in `link`;
    // gives false when it cannot.
    bool (*make)(const ScratchFolder& elsewhere, const std::string& path, std::unique_ptr<ScopedUnixSymlink>& link);
    DWORD code;
    // Its security compared as where the system keeps it as given. Wine,
    // which does not, reads its own user back as the owner even of the
    // folder the program made: compared, that folder is refused as one that
    // another program put in its place would be.
    bool comparedAsOnWindows = false;
    // How its attributes read: as the system gives them, or as Windows gives
    // them for what Wine cannot make.
    std::uint32_t (*attributes)(HANDLE, DWORD&) = attributesByHandle;
};

void PrintTo(const SwappedCase& c, std::ostream* out) { *out << c.name; }

class ProtectedFolderCheck : public HandleNeutralTest, public ::testing::WithParamInterface<SwappedCase> {
protected:
    ScratchFolder parent{"zekunit"};
    ScratchFolder elsewhere{"zekunit"};
    std::unique_ptr<ScopedUnixSymlink> link;
};

TEST_P(ProtectedFolderCheck, RefusesWhatIsNotTheFolderCreatedThere) {
    const std::string path = parent.file("zek22_5");
    ASSERT_TRUE(GetParam().make(elsewhere, path, link));
    auto parentHandle = openFolderToRead(parent.path());
    ASSERT_FALSE(parentHandle.error) << parentHandle.error->text;
    const auto parentFinal = finalPathName(parentHandle.value.get(), parent.path());
    ASSERT_FALSE(parentFinal.error) << parentFinal.error->text;
    auto held = openFolderToHold(path);
    ASSERT_FALSE(held.error) << held.error->text;

    if (GetParam().comparedAsOnWindows && systemKeepsSecurityAsGiven()) {
        GTEST_SKIP() << "the system keeps security as given: nothing reads back otherwise";
    }

    ProtectedFolderChecks checks;
    if (GetParam().comparedAsOnWindows) checks.compareSecurity = true;
    checks.attributes = GetParam().attributes;
    const Status checked = checkProtectedFolder(held.value.get(), path, parentFinal.value, checks);

    if (GetParam().code == 0) {
        EXPECT_FALSE(checked) << checked->text;
    } else {
        ASSERT_TRUE(checked);
        // Not the system's text for ERROR_INVALID_OWNER, which would send an
        // administrator to look at the owner alone.
        const std::string detail = GetParam().code == ERROR_INVALID_OWNER ? "its security is not as the program made it"
                                                                          : systemText(GetParam().code);
        EXPECT_EQ(checked->text, "open " + path + ": " + detail);
        EXPECT_EQ(checked->code, GetParam().code);
    }
    held.value.reset();
    RemoveDirectoryW(wide(path).c_str());
    DeleteFileW(wide(path).c_str());
}

bool makeProtectedFolder(const ScratchFolder&, const std::string& path, std::unique_ptr<ScopedUnixSymlink>&) {
    return !createProtectedFolder(path);
}
bool makeFile(const ScratchFolder&, const std::string& path, std::unique_ptr<ScopedUnixSymlink>&) {
    writeFileBytes(path, "not a folder");
    return fileExists(path);
}
// Wine shows a Unix symbolic link as a plain folder.
bool makeLinkToElsewhere(const ScratchFolder& elsewhere, const std::string& path,
                         std::unique_ptr<ScopedUnixSymlink>& link) {
    link = std::make_unique<ScopedUnixSymlink>(path, elsewhere.path());
    return link->made();
}

// A junction to another folder, opened as itself, as Windows shows it: a
// folder and a reparse point whose final path is the one expected (Wine
// makes no junctions).
std::uint32_t junctionAttributes(HANDLE, DWORD& attributes) {
    attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, ProtectedFolderCheck,
    ::testing::Values(SwappedCase{"TheFolderItCreated", makeProtectedFolder, 0},
                      SwappedCase{"AFile", makeFile, ERROR_DIRECTORY},
                      SwappedCase{"ALinkToAnotherFolder", makeLinkToElsewhere, ERROR_BAD_PATHNAME},
                      SwappedCase{"TheFolderItCreatedAsWineReadsItBack", makeProtectedFolder, ERROR_INVALID_OWNER,
                                  true},
                      SwappedCase{"AJunctionOpenedAsItself", makeProtectedFolder, ERROR_CANT_ACCESS_FILE, false,
                                  junctionAttributes}),
    [](const auto& info) { return std::string(info.param.name); });

// What an installer leaves in the folder: its second stage's folder, a
// read-only file, and links that lead out of the folder, whose targets stay.
TEST_F(StagingFolder, DeletionTakesAllItHoldsButNothingALinkLeadsTo) {
    const auto created = createStagingFolder(windowsTemp, claim);
    ASSERT_FALSE(created.error) << created.error->text;
    const std::string& folder = created.value;
    ASSERT_TRUE(CreateDirectoryW(wide(folder + "\\is-ABC12.tmp").c_str(), nullptr));
    writeFileBytes(folder + "\\is-ABC12.tmp\\setup.tmp", "second stage");
    ASSERT_TRUE(CreateDirectoryW(wide(folder + "\\is-ABC12.tmp\\deeper").c_str(), nullptr));
    writeFileBytes(folder + "\\is-ABC12.tmp\\deeper\\helper.dll", "MZ");
    writeFileBytes(folder + "\\read-only.dat", "x");
    ASSERT_TRUE(SetFileAttributesW(wide(folder + "\\read-only.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    const ScratchFolder outside{"zekunit"};
    writeFileBytes(outside.file("keep.txt"), "not the run's");
    const ScopedUnixSymlink folderLink(folder + "\\folder link", outside.path());
    const ScopedUnixSymlink fileLink(folder + "\\file link", outside.file("keep.txt"));
    ASSERT_TRUE(folderLink.made() && fileLink.made());

    deleteStagingFolder(claim, deletion);

    EXPECT_EQ(readFileBytes(outside.file("keep.txt")), "not the run's");
    EXPECT_EQ(folderEntries(outside.path()), Names{"keep.txt"});
    EXPECT_FALSE(fileExists(folder + "\\is-ABC12.tmp"));
    EXPECT_FALSE(fileExists(folder + "\\read-only.dat"));
    // Wine deletes a link's target when asked to delete a link to a file, and
    // deletes no link to a folder: the links stay, and the folder goes when
    // Windows next starts.
    if (fileExists(folder)) {
        EXPECT_EQ(folderEntries(folder), (Names{"file link", "folder link"}));
        EXPECT_TRUE(deletedAtRestart(folder));
    }
    for (const std::string& left : {folder + "\\folder link", folder + "\\file link", folder}) {
        forgetDeletionAtRestart(left);
    }
}

// Names that a plain path cannot reach, which an elevated installer can make
// through "\\?\": Windows drops a trailing dot or space from a plain path.
TEST_F(StagingFolder, DeletionTakesNamesWithATrailingDotOrSpace) {
    const auto created = createStagingFolder(windowsTemp, claim);
    ASSERT_FALSE(created.error) << created.error->text;
    const std::string unparsed = "\\\\?\\" + created.value;
    writeFileBytes(unparsed + "\\dot.", "x");
    writeFileBytes(unparsed + "\\space ", "x");
    ASSERT_TRUE(CreateDirectoryW(wide(unparsed + "\\folder.").c_str(), nullptr));
    writeFileBytes(unparsed + "\\folder.\\inside ", "x");
    ASSERT_EQ(folderEntries(created.value), (Names{"dot.", "folder.", "space "}));
    const std::vector<std::string> listedBefore = deletionsAtRestart();

    deleteStagingFolder(claim, deletion);

    EXPECT_FALSE(fileExists(created.value)) << ::testing::PrintToString(folderEntries(created.value));
    EXPECT_EQ(deletionsAtRestart(), listedBefore);
    removeTree(unparsed);
}

// At the depth bound the deletion stops: the folder there is listed for the
// next start as it is, and the folders above it after it; nothing deeper is
// walked, however deep the tree an installer made.
TEST_F(StagingFolder, DeletionStopsAtItsDepthBoundAndListsThatFolderBeforeTheFoldersAboveIt) {
    const auto created = createStagingFolder(windowsTemp, claim);
    ASSERT_FALSE(created.error) << created.error->text;
    std::vector<std::string> expected;
    std::string folder = created.value;
    for (int level = 1; level <= 40; ++level) {
        folder += "\\d";
        ASSERT_TRUE(CreateDirectoryW(wide(folder).c_str(), nullptr)) << folder;
        if (level <= kDeepestDeletedFolder) expected.insert(expected.begin(), folder);
    }
    writeFileBytes(folder + "\\deepest.txt", "x");
    expected.push_back(created.value);

    deleteStagingFolder(claim, deletion);

    std::vector<std::string> listed;
    for (const std::string& path : deletionsAtRestart()) {
        if (path.rfind(created.value, 0) == 0) listed.push_back(path);
    }
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(fileExists(folder + "\\deepest.txt"));
    for (const std::string& path : listed) forgetDeletionAtRestart(path);
    removeTree(created.value);
}

// A run as SYSTEM stages in SystemTemp, which only SYSTEM may enter, where
// the Windows folder has one; every other run, and SYSTEM's without it, in
// the Windows Temp. Wine has no SystemTemp: whether it is there is the seam.
struct ParentCase {
    const char* name;
    bool runAsSystem;
    bool systemTempThere;
    const char* entry;
};

void PrintTo(const ParentCase& c, std::ostream* out) { *out << c.name; }

class StagingParent : public ::testing::TestWithParam<ParentCase> {};

bool systemTempThere(const std::string& path) { return path.ends_with("\\SystemTemp"); }
bool nothingThere(const std::string&) { return false; }

TEST_P(StagingParent, IsSystemTempOnlyForSystemAndOnlyWhereItIsThere) {
    const auto parent =
        stagingParentFolder(GetParam().runAsSystem, GetParam().systemTempThere ? systemTempThere : nothingThere);

    ASSERT_FALSE(parent.error) << parent.error->text;
    EXPECT_EQ(parent.value, windowsFolderEntry(GetParam().entry).value);
}

INSTANTIATE_TEST_SUITE_P(Runs, StagingParent,
                         ::testing::Values(ParentCase{"SystemWithSystemTemp", true, true, "SystemTemp"},
                                           ParentCase{"SystemWithoutSystemTemp", true, false, "Temp"},
                                           ParentCase{"AdministratorWithSystemTemp", false, true, "Temp"},
                                           ParentCase{"AdministratorWithoutSystemTemp", false, false, "Temp"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriveLetterPath, TakesTheLongPathPrefixOffADrivesPathAndRefusesEveryOtherPlace) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"\\\\?\\C:\\Windows\\Temp", "C:\\Windows\\Temp"},
        {"\\\\?\\d:\\Redirected Temp", "d:\\Redirected Temp"},
        {"C:\\Windows\\Temp", "C:\\Windows\\Temp"},
        {"\\\\?\\UNC\\server\\share\\Temp", std::nullopt},
        {"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\Temp", std::nullopt},
        {"\\\\?\\C:", std::nullopt},
        {"\\\\server\\share\\Temp", std::nullopt},
    };
    for (const auto& [final, expected] : cases) EXPECT_EQ(driveLetterPath(final), expected) << final;
}

// A parent whose checks cannot mean what they say is refused before anything
// is made in it: a volume that keeps no security, a remote one, whose
// server answers the checks, and one that no drive letter names.
struct RefusedParentCase {
    const char* name;
    ProtectedFolderChecks checks;
    // The detail of the "open" error, given the parent's final path with a drive.
    std::string (*detail)(const std::string& lettered);
};

void PrintTo(const RefusedParentCase& c, std::ostream* out) { *out << c.name; }

class RefusedParent : public HandleNeutralTest, public ::testing::WithParamInterface<RefusedParentCase> {
protected:
    ScratchFolder parent{"zekunit"};
    StagingFolderClaim claim;
};

TEST_P(RefusedParent, IsAnOpenErrorForItsPathAndNothingIsMadeThere) {
    const std::string lettered = letteredFinalPathOf(parent.path());
    ASSERT_FALSE(lettered.empty());

    const auto created = createStagingFolder(parent.path(), claim, randomNumber, GetParam().checks);

    ASSERT_TRUE(created.error);
    EXPECT_EQ(created.error->text, "open " + parent.path() + ": " + GetParam().detail(lettered));
    EXPECT_EQ(created.value, "");
    EXPECT_FALSE(claim.name.created);
    EXPECT_EQ(folderEntries(parent.path()), Names{});
}

constexpr const char* kShareFinalPath = "\\\\?\\UNC\\server\\share\\Temp";

INSTANTIATE_TEST_SUITE_P(
    Volumes, RefusedParent,
    ::testing::Values(
        RefusedParentCase{"KeepsNoSecurity",
                          {.keepsSecurity = [](HANDLE) { return false; }},
                          [](const std::string&) { return std::string("the volume keeps no security"); }},
        RefusedParentCase{"Remote",
                          {.remote = [](HANDLE) { return true; }},
                          [](const std::string& lettered) { return "it leads to " + lettered + ", which is on a remote volume"; }},
        RefusedParentCase{"OnAShare",
                          {.dosFinalPath = [](HANDLE, const std::string&) { return Result<std::string>{kShareFinalPath, {}}; }},
                          [](const std::string&) {
                              return std::string("it leads to ") + kShareFinalPath + ", which is on no drive letter";
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

// What a run ended while its installer ran (a killed setup, a power cut)
// left beside the next run's folder goes; what may be another's stays.
TEST(SweepOfEarlierRuns, DeletesOnlyLeftStagingFoldersThatReadBackAsTheRunsOwn) {
    const ScratchFolder parent{"zekunit"};
    const ScratchFolder outside{"zekunit"};
    StagingFolderClaim own;
    const auto created = createStagingFolder(parent.path(), own);
    ASSERT_FALSE(created.error) << created.error->text;
    const std::string ownName = created.value.substr(created.value.rfind('\\') + 1);

    const std::string left = parent.file("zek22_11");
    ASSERT_FALSE(createProtectedFolder(left));
    writeFileBytes(left + "\\zek22_inner_5.exe", "MZ");
    ASSERT_FALSE(createProtectedFolder(left + "\\is-ABC12.tmp"));
    writeFileBytes(left + "\\is-ABC12.tmp\\setup.tmp", "second stage");
    // Made by another means: its security differs.
    ASSERT_TRUE(CreateDirectoryW(wide(parent.file("zek22_12")).c_str(), nullptr));
    writeFileBytes(parent.file("zek22_12\\theirs.txt"), "another's");
    ASSERT_FALSE(createProtectedFolder(parent.file("zek22_13a")));
    ASSERT_FALSE(createProtectedFolder(parent.file("zek22_14")));
    // Another run that goes on holds its folder.
    auto otherRun = openFolderToHold(parent.file("zek22_14"));
    ASSERT_FALSE(otherRun.error) << otherRun.error->text;
    ASSERT_FALSE(createProtectedFolder(outside.file("target")));
    writeFileBytes(outside.file("target\\keep.txt"), "not the run's");
    const ScopedUnixSymlink link(parent.file("zek22_15"), outside.file("target"));
    ASSERT_TRUE(link.made());
    writeFileBytes(parent.file("zek22_16"), "a file");
    const std::vector<std::string> listedBefore = deletionsAtRestart();

    sweepEarlierStagingFolders(own, deletionOfTests());

    // In folderEntries' order.
    Names expected{"zek22_12", "zek22_13a", "zek22_14", "zek22_15", "zek22_16", ownName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(parent.path()), expected);
    EXPECT_EQ(readFileBytes(parent.file("zek22_12\\theirs.txt")), "another's");
    EXPECT_EQ(readFileBytes(outside.file("target\\keep.txt")), "not the run's");
    EXPECT_EQ(deletionsAtRestart(), listedBefore);
    EXPECT_TRUE(own.held.valid());
    otherRun.value.reset();
    deleteStagingFolder(own, deletionOfTests());
}

}  // namespace
