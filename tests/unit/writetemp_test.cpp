// Staging: writing bytes to a new file with a fresh name in a folder (here
// the one that TMP names, a scratch folder of each test's own).
#include "installer/writetemp.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/files.h"
#include "platform/systemtext.h"
#include "support/handleneutral.h"
#include "support/pipeserver.h"
#include "support/scratch.h"
#include "support/staging.h"
#include "unittest.h"

namespace {

using Names = std::vector<std::string>;

constexpr const char* kPattern = "zek22_inner_*.exe";

std::wstring wide(const std::string& text) { return toUtf16(text).value(); }

// Each test stages into a temporary folder of its own.
class WriteTemp : public HandleNeutralTest {
protected:
    ScratchFolder temp{"zekunit"};
    ScopedEnvironment tmp{"TMP", temp.path()};
    ScopedEnvironment tempVariable{"TEMP", temp.path()};
};

TEST_F(WriteTemp, WritesTheBytesToANewClosedFileNamedAfterThePattern) {
    const std::vector<unsigned char> bytes = payload(1081574);

    const auto staged = writeTemp(kPattern, bytes);

    ASSERT_FALSE(staged.error) << staged.error->text;
    const std::string prefix = temp.path() + "\\zek22_inner_";
    ASSERT_EQ(staged.value.rfind(prefix, 0), 0u) << staged.value;
    ASSERT_GT(staged.value.size(), prefix.size() + 4);
    ASSERT_EQ(staged.value.substr(staged.value.size() - 4), ".exe") << staged.value;
    const std::string number = staged.value.substr(prefix.size(), staged.value.size() - prefix.size() - 4);
    EXPECT_LE(number.size(), 10u) << number;
    EXPECT_TRUE(number == "0" || number[0] != '0') << "leading zero in " << number;
    for (const char digit : number) ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(digit))) << number;
    EXPECT_LE(std::stoull(number), 0xFFFFFFFFull) << number;

    EXPECT_EQ(readFileBytes(staged.value), asString(bytes));
    EXPECT_EQ(folderEntries(temp.path()), Names{"zek22_inner_" + number + ".exe"});
    const DWORD attributes = GetFileAttributesW(wide(staged.value).c_str());
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    // Closed: nobody holds it, so it can be opened without sharing.
    const UniqueHandle exclusive(CreateFileW(wide(staged.value).c_str(),
                                             GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                             0, nullptr));
    EXPECT_TRUE(exclusive.valid()) << "the staged copy is still open: error " << GetLastError();
}

TEST_F(WriteTemp, TwoStagingsGetTwoFilesAndNeitherOverwritesTheOther) {
    const auto first = writeTemp(kPattern, payload(1000));
    const auto second = writeTemp(kPattern, payload(2000));

    ASSERT_FALSE(first.error);
    ASSERT_FALSE(second.error);
    EXPECT_NE(first.value, second.value);
    EXPECT_EQ(readFileBytes(first.value), asString(payload(1000)));
    EXPECT_EQ(readFileBytes(second.value), asString(payload(2000)));
}

TEST_F(WriteTemp, SkipsNamesThatExistAndLeavesThemAlone) {
    writeFileBytes(temp.file("zek22_inner_7.exe"), "someone else's file");
    ASSERT_TRUE(CreateDirectoryW(wide(temp.file("zek22_inner_8.exe")).c_str(), nullptr));
    ScriptedNumbers numbers({7, 8, 9});
    TempFileClaim claim;

    const auto staged = writeTempWith(kPattern, payload(100), numbers.source(), claim);

    ASSERT_FALSE(staged.error) << staged.error->text;
    EXPECT_EQ(staged.value, temp.file("zek22_inner_9.exe"));
    EXPECT_TRUE(claim.created);
    EXPECT_EQ(claim.path, wide(staged.value));
    EXPECT_EQ(numbers.draws(), 3);
    EXPECT_EQ(readFileBytes(temp.file("zek22_inner_7.exe")), "someone else's file");
    EXPECT_NE(GetFileAttributesW(wide(temp.file("zek22_inner_8.exe")).c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              0u);
    EXPECT_EQ(readFileBytes(staged.value), asString(payload(100)));
}

struct NameCase {
    const char* name;
    const char* pattern;
    std::uint32_t number;
    const char* fileName;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class WriteTempName : public WriteTemp, public ::testing::WithParamInterface<NameCase> {};

TEST_P(WriteTempName, PutsTheNumberInPlaceOfTheStar) {
    ScriptedNumbers numbers({GetParam().number});
    const auto staged = writeTempWith(GetParam().pattern, payload(10), numbers.source());
    ASSERT_FALSE(staged.error) << staged.error->text;
    EXPECT_EQ(staged.value, temp.file(GetParam().fileName));
    EXPECT_EQ(folderEntries(temp.path()), Names{GetParam().fileName});
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, WriteTempName,
    ::testing::Values(NameCase{"Zero", kPattern, 0, "zek22_inner_0.exe"},
                      NameCase{"Largest", kPattern, 4294967295u, "zek22_inner_4294967295.exe"},
                      NameCase{"NoLeadingZeros", kPattern, 1000000, "zek22_inner_1000000.exe"},
                      NameCase{"NoStarIsAllPrefix", "plain", 42, "plain42"},
                      NameCase{"StarAlone", "*", 42, "42"}, NameCase{"StarFirst", "*.tmp", 42, "42.tmp"},
                      NameCase{"StarLast", "pre*", 42, "pre42"}),
    [](const auto& info) { return std::string(info.param.name); });

class WriteTempRefused : public WriteTemp, public ::testing::WithParamInterface<const char*> {};

TEST_P(WriteTempRefused, RefusesAPatternWithAPathSeparator) {
    ScriptedNumbers numbers({7});
    const auto staged = writeTempWith(GetParam(), payload(10), numbers.source());
    ASSERT_TRUE(staged.error);
    EXPECT_EQ(staged.error->text,
              std::string("createtemp ") + GetParam() + ": pattern contains path separator");
    EXPECT_EQ(staged.value, "");
    EXPECT_EQ(numbers.draws(), 0);
    EXPECT_EQ(folderEntries(temp.path()), Names{});
}

INSTANTIATE_TEST_SUITE_P(Patterns, WriteTempRefused,
                         ::testing::Values("sub\\zek22_inner_*.exe", "sub/zek22_inner_*.exe", "..\\*", "/",
                                           "C:\\zek*.exe", "zek*\\"));

// A folder given with and without a trailing backslash, and a drive root,
// which keeps its backslash.
struct FolderCase {
    const char* name;
    std::string (*given)(const ScratchFolder&);   // the folder writeTemp is given
    std::string (*folder)(const ScratchFolder&);  // the folder without a trailing backslash, a root with it
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class WriteTempFolder : public HandleNeutralTest, public ::testing::WithParamInterface<FolderCase> {
protected:
    ScratchFolder scratch{"zekunit"};
    const std::string given = GetParam().given(scratch);
    const std::string folder = GetParam().folder(scratch);
    const std::string separator = folder.back() == '\\' ? "" : "\\";
    // Unique, since the drive root is shared with other tests.
    const std::string prefix = "zekunit-" + std::to_string(GetCurrentProcessId()) + "-";
    const std::string pattern = prefix + "*.tmp";

    std::string name(std::uint32_t number) const {
        return folder + separator + prefix + std::to_string(number) + ".tmp";
    }

    void TearDown() override {
        for (const std::uint32_t number : {7u, 8u}) DeleteFileW(wide(name(number)).c_str());
        HandleNeutralTest::TearDown();
    }
};

TEST_P(WriteTempFolder, JoinsTheFolderAndTheNameWithOneBackslash) {
    ScriptedNumbers numbers({8});
    TempFileClaim claim;
    const auto staged = writeTempWith(given, pattern, payload(10), numbers.source(), claim);
    ASSERT_FALSE(staged.error) << staged.error->text;
    EXPECT_EQ(staged.value, name(8));
    EXPECT_EQ(readFileBytes(name(8)), asString(payload(10)));
}

TEST_P(WriteTempFolder, GivesUpAfter10000NamesThatExist) {
    writeFileBytes(name(7), "taken");
    ScriptedNumbers numbers({7});
    TempFileClaim claim;

    const auto staged = writeTempWith(given, pattern, payload(10), numbers.source(), claim);

    ASSERT_TRUE(staged.error);
    EXPECT_FALSE(claim.created) << "the owner of the claim would delete another's file";
    EXPECT_EQ(staged.error->text, "createtemp " + folder + separator + prefix + "*.tmp: file already exists");
    EXPECT_EQ(staged.value, "");
    EXPECT_EQ(numbers.draws(), 10000);
    EXPECT_EQ(readFileBytes(name(7)), "taken");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, WriteTempFolder,
    ::testing::Values(FolderCase{"Plain", [](const ScratchFolder& s) { return s.path(); },
                                 [](const ScratchFolder& s) { return s.path(); }},
                      FolderCase{"TrailingBackslash", [](const ScratchFolder& s) { return s.path() + "\\"; },
                                 [](const ScratchFolder& s) { return s.path(); }},
                      FolderCase{"DriveRoot", [](const ScratchFolder&) { return std::string("C:\\"); },
                                 [](const ScratchFolder&) { return std::string("C:\\"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Creation failures other than an existing name end staging at once.
struct OpenFailureCase {
    const char* name;
    const char* temporaryFolder;  // below the scratch folder
    const char* pattern;
    const char* fileName;
    DWORD code;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) { *out << c.name; }

class WriteTempOpenFailure : public WriteTemp, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(WriteTempOpenFailure, GivesTheOpenErrorAfterOneAttempt) {
    writeFileBytes(temp.file("a file"), "not a folder");
    const std::string folder =
        *GetParam().temporaryFolder == '\0' ? temp.path() : temp.file(GetParam().temporaryFolder);
    const ScopedEnvironment tmpHere{"TMP", folder};
    const ScopedEnvironment tempHere{"TEMP", folder};
    ScriptedNumbers numbers({42});

    const auto staged = writeTempWith(GetParam().pattern, payload(10), numbers.source());

    ASSERT_TRUE(staged.error);
    EXPECT_EQ(staged.error->code, GetParam().code) << staged.error->text;
    EXPECT_EQ(staged.error->text,
              "open " + folder + "\\" + GetParam().fileName + ": " + systemText(GetParam().code));
    EXPECT_EQ(staged.value, "");
    EXPECT_EQ(numbers.draws(), 1);
    EXPECT_EQ(folderEntries(temp.path()), Names{"a file"});
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WriteTempOpenFailure,
    ::testing::Values(
        OpenFailureCase{"FolderMissing", "missing", kPattern, "zek22_inner_42.exe", ERROR_PATH_NOT_FOUND},
        OpenFailureCase{"FolderIsAFile", "a file", kPattern, "zek22_inner_42.exe", ERROR_PATH_NOT_FOUND},
        // The star taken is the last one; the name left is no valid file name.
        OpenFailureCase{"LastStarReplaced", "", "a*b*c", "a*b42c", ERROR_INVALID_NAME}),
    [](const auto& info) { return std::string(info.param.name); });

// A named pipe planted under the name that staging draws is not written to.
TEST_F(WriteTemp, PipeUnderTheDrawnNameIsNotWrittenTo) {
    const std::string pipes = "\\\\.\\pipe";
    const std::string pipe = pipes + "\\zek22_inner_42.exe";
    const UniqueHandle server = plantPipe(pipe);
    ASSERT_TRUE(server.valid());
    const ScopedEnvironment tmpHere{"TMP", pipes};
    const ScopedEnvironment tempHere{"TEMP", pipes};
    ScriptedNumbers numbers({42});

    const auto staged = writeTempWith(kPattern, payload(10), numbers.source());
    DWORD waiting = 0;
    const BOOL peeked = PeekNamedPipe(server.get(), nullptr, 0, nullptr, &waiting, nullptr);

    ASSERT_TRUE(staged.error);
    EXPECT_EQ(staged.error->text, "open " + pipe + ": is not a disk file");
    EXPECT_EQ(staged.value, "");
    EXPECT_TRUE(!peeked || waiting == 0) << waiting << " bytes reached the pipe";
}

// The test suite mounts a small tmpfs, which Wine sees through drive Z:.
class WriteTempFullDisk : public HandleNeutralTest {
protected:
    void SetUp() override {
        HandleNeutralTest::SetUp();
        std::string why;
        folder = mountedTmpfs("ZEK_UNIT_TMPFS", why);
        if (folder.empty()) GTEST_SKIP() << why << "; see the output of zek_unit_tmpfs_mount";
    }

    std::string folder;
};

TEST_F(WriteTempFullDisk, GivesTheWriteErrorAndLeavesNoPartialFile) {
    const ScopedEnvironment tmp{"TMP", folder};
    const ScopedEnvironment tempVariable{"TEMP", folder};
    ScriptedNumbers numbers({7});
    TempFileClaim claim;

    const auto staged = writeTempWith(kPattern, payload(2 << 20), numbers.source(), claim);

    ASSERT_TRUE(staged.error);
    EXPECT_FALSE(claim.created) << "deleted, the name may be another's next";
    EXPECT_EQ(staged.error->text, "write " + folder + "\\zek22_inner_7.exe: " + systemText(ERROR_DISK_FULL));
    EXPECT_EQ(staged.value, "");
    EXPECT_EQ(folderEntries(folder), Names{".mounted"});
}

// The new file, while the program writes it: others may read it, but not
// write, rename or delete it, and child processes do not inherit it.
TEST_F(WriteTemp, NewFileIsSharedForReadingOnly) {
    const std::string path = temp.file("zek22_inner_1.exe");
    auto created = createNewFile(path);
    ASSERT_FALSE(created.error) << created.error->text;
    const std::wstring widePath = wide(path);
    constexpr DWORD kAnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

    const UniqueHandle reader(
        CreateFileW(widePath.c_str(), GENERIC_READ, kAnySharing, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(reader.valid()) << "error " << GetLastError();
    const UniqueHandle writer(
        CreateFileW(widePath.c_str(), GENERIC_WRITE, kAnySharing, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    const UniqueHandle deleter(
        CreateFileW(widePath.c_str(), DELETE, kAnySharing, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(deleter.valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(widePath.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileW(widePath.c_str(), wide(temp.file("moved.exe")).c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(created.value.get(), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    EXPECT_EQ(GetFileAttributesW(widePath.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

    const auto again = createNewFile(path);
    ASSERT_TRUE(again.error);
    EXPECT_EQ(again.error->code, static_cast<std::uint32_t>(ERROR_FILE_EXISTS));
    EXPECT_EQ(again.error->text, "open " + path + ": " + systemText(ERROR_FILE_EXISTS));
    EXPECT_FALSE(again.value.valid());
}

}  // namespace
