// Cleaning, joining and the folder of Windows paths.
#include "common/paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

namespace {

struct CleanCase {
    std::string path;
    std::string cleaned;
};

void PrintTo(const CleanCase& c, std::ostream* out) { *out << c.path; }

class CleanPath : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanPath, Cleans) { EXPECT_EQ(cleanPath(GetParam().path), GetParam().cleaned) << GetParam().path; }

// What cleaning never changes: whether the path is absolute, and the volume
// it names; and a cleaned path is clean.
TEST_P(CleanPath, KeepsAbsolutenessAndVolumeAndIsStable) {
    const std::string& path = GetParam().path;
    const std::string cleaned = cleanPath(path);
    EXPECT_EQ(isAbsolutePath(cleaned), isAbsolutePath(path)) << path;
    std::string volume(volumeName(path));
    for (char& c : volume) c = c == '/' ? '\\' : c;
    EXPECT_EQ(volumeName(cleaned), volume) << path;
    EXPECT_EQ(cleanPath(cleaned), cleaned) << path;
}

INSTANTIATE_TEST_SUITE_P(Relative, CleanPath,
                         ::testing::Values(CleanCase{"", "."}, CleanCase{".", "."}, CleanCase{"a", "a"},
                                           CleanCase{"a/b", "a\\b"}, CleanCase{"a//b\\\\/c", "a\\b\\c"},
                                           CleanCase{"a\\b\\", "a\\b"}, CleanCase{"./a/./b/.", "a\\b"},
                                           CleanCase{"a\\..\\b", "b"}, CleanCase{"a\\..", "."},
                                           CleanCase{"..\\a", "..\\a"}, CleanCase{"a\\..\\..\\b", "..\\b"},
                                           CleanCase{"..\\..\\a\\..", "..\\.."},
                                           CleanCase{"a\\b\\..\\..\\..\\c", "..\\c"},
                                           // An element that would read as a drive stays
                                           // behind ".\": the path stays relative.
                                           CleanCase{"a\\..\\C:\\Windows", ".\\C:\\Windows"},
                                           CleanCase{"a/../c:", ".\\c:"}, CleanCase{".\\C:x", ".\\C:x"},
                                           CleanCase{"a\\..\\b:c\\..\\C:", ".\\C:"},
                                           CleanCase{"..\\C:", "..\\C:"}, CleanCase{"a\\..\\ab:c", "ab:c"}));

INSTANTIATE_TEST_SUITE_P(Rooted, CleanPath,
                         ::testing::Values(CleanCase{"\\", "\\"}, CleanCase{"/", "\\"}, CleanCase{"//", "\\"},
                                           CleanCase{"\\..\\a", "\\a"}, CleanCase{"\\a\\..\\..", "\\"},
                                           CleanCase{"/a/./b/", "\\a\\b"}));

INSTANTIATE_TEST_SUITE_P(
    Drive, CleanPath,
    ::testing::Values(CleanCase{"C:", "C:."}, CleanCase{"C:.", "C:."}, CleanCase{"C:\\", "C:\\"},
                      CleanCase{"C:/", "C:\\"}, CleanCase{"c:\\a\\..\\..\\b", "c:\\b"},
                      CleanCase{"C:\\a\\.\\b\\\\", "C:\\a\\b"},
                      CleanCase{"C:/Program Files (x86)//ZEK/", "C:\\Program Files (x86)\\ZEK"},
                      CleanCase{"C:a\\..\\b", "C:b"}, CleanCase{"C:..\\a", "C:..\\a"},
                      CleanCase{"C:a\\..", "C:."}, CleanCase{"C:a/", "C:a"}));

INSTANTIATE_TEST_SUITE_P(ShareAndDevice, CleanPath,
                         ::testing::Values(CleanCase{"\\\\server\\share", "\\\\server\\share"},
                                           CleanCase{"//server/share", "\\\\server\\share"},
                                           CleanCase{"\\\\server\\share\\", "\\\\server\\share\\"},
                                           CleanCase{"\\\\server\\share\\a\\..\\..\\b",
                                                     "\\\\server\\share\\b"},
                                           CleanCase{"//server/share//a/./b/", "\\\\server\\share\\a\\b"},
                                           CleanCase{"\\\\.\\C:\\a\\..\\b", "\\\\.\\C:\\b"},
                                           CleanCase{"\\\\.\\pipe\\name", "\\\\.\\pipe\\name"},
                                           CleanCase{"\\\\?\\C:\\", "\\\\?\\C:\\"},
                                           CleanCase{"//?/unc/server/share/a/", "\\\\?\\unc\\server\\share\\a"},
                                           // No share name: not a volume, just repeated separators.
                                           CleanCase{"\\\\server", "\\server"},
                                           CleanCase{"\\\\server\\", "\\server"},
                                           CleanCase{"\\\\\\Prod\\", "\\Prod"}));

// Windows passes a path that begins with \\?\ in backslashes to the file
// system as it is: "." and ".." there are names, which it refuses. With a
// slash in the prefix, Windows normalises the path; "?" is no server there,
// so ".." stays within the drive or the share.
INSTANTIATE_TEST_SUITE_P(
    Verbatim, CleanPath,
    ::testing::Values(CleanCase{"\\\\?\\C:\\Prod\\..\\x", "\\\\?\\C:\\Prod\\..\\x"},
                      CleanCase{"\\\\?\\C:\\..\\a", "\\\\?\\C:\\..\\a"},
                      CleanCase{"\\\\?\\C:\\a\\.\\b\\", "\\\\?\\C:\\a\\.\\b"},
                      CleanCase{"\\\\?\\C:\\a\\\\..", "\\\\?\\C:\\a\\.."},
                      CleanCase{"\\\\?\\C:.", "\\\\?\\C:."},
                      CleanCase{"\\\\?\\UNC\\server\\share\\a\\..\\..\\b",
                                "\\\\?\\UNC\\server\\share\\a\\..\\..\\b"},
                      CleanCase{"//?/C:/Prod/../x", "\\\\?\\C:\\x"},
                      CleanCase{"\\\\?/C:\\..\\a", "\\\\?\\C:\\a"},
                      CleanCase{"\\\\?\\C:/Prod/../x", "\\\\?\\C:\\Prod\\..\\x"},
                      CleanCase{"//?/UNC/server/share/a/../../b", "\\\\?\\UNC\\server\\share\\b"},
                      // Without a device's name the prefix is no volume, and the path
                      // a rooted one.
                      CleanCase{"\\\\?\\\\x\\.\\y", "\\?\\x\\y"}));

struct JoinCase {
    std::string folder;
    std::string name;
    std::string joined;
};

void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.folder << " + " << c.name; }

class JoinPath : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPath, Joins) {
    EXPECT_EQ(joinPath(GetParam().folder, GetParam().name), GetParam().joined)
        << GetParam().folder << " + " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinPath,
    ::testing::Values(JoinCase{"C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2", "zekupdater.exe",
                               "C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2\\zekupdater.exe"},
                      JoinCase{"C:\\folder\\", "name", "C:\\folder\\name"},
                      JoinCase{"C:\\folder/", "name", "C:\\folder\\name"},
                      JoinCase{"C:\\", "name", "C:\\name"},
                      // A bare drive stays drive-relative.
                      JoinCase{"C:", "name", "C:name"}, JoinCase{"C:", "..\\name", "C:..\\name"},
                      JoinCase{"C:", "\\name", "C:\\name"}, JoinCase{"folder", "\\name", "folder\\name"},
                      JoinCase{"C:\\a\\b", "..\\c", "C:\\a\\c"},
                      JoinCase{"x", "..\\C:\\Windows", ".\\C:\\Windows"},
                      JoinCase{"C:\\a", ".\\b\\.\\c\\", "C:\\a\\b\\c"}, JoinCase{"C:\\a", "", "C:\\a"},
                      JoinCase{"\\\\server\\share", "name", "\\\\server\\share\\name"},
                      JoinCase{"\\\\server\\share\\", "name", "\\\\server\\share\\name"},
                      // In a device path the colon belongs to the drive's name: no
                      // drive-relative join there.
                      JoinCase{"\\\\?\\C:\\", "name", "\\\\?\\C:\\name"},
                      JoinCase{"\\\\?\\C:", "name", "\\\\?\\C:\\name"},
                      JoinCase{"\\\\.\\C:\\", "name", "\\\\.\\C:\\name"},
                      JoinCase{"\\\\?\\C:\\Prod", "name", "\\\\?\\C:\\Prod\\name"},
                      JoinCase{"\\\\?\\UNC\\server\\share", "name", "\\\\?\\UNC\\server\\share\\name"},
                      // Nor are ".." and "." steps there.
                      JoinCase{"\\\\?\\UNC\\server\\share\\", "..\\name", "\\\\?\\UNC\\server\\share\\..\\name"},
                      JoinCase{"\\\\?\\C:\\Prod\\..\\x", "zekupdater.exe", "\\\\?\\C:\\Prod\\..\\x\\zekupdater.exe"},
                      // The name's leading separators are dropped after a folder's own, so
                      // they cannot turn the result into a share.
                      JoinCase{"\\", "\\server\\share", "\\server\\share"},
                      JoinCase{"/", "/server/share", "\\server\\share"}));

struct FolderCase {
    std::string path;
    std::string folder;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.path; }

class FolderOf : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderOf, GivesTheFolder) {
    EXPECT_EQ(folderOf(GetParam().path), GetParam().folder) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderOf,
    ::testing::Values(FolderCase{"C:\\a\\b.exe", "C:\\a"}, FolderCase{"C:/a/b/c.exe", "C:\\a\\b"},
                      FolderCase{"C:\\b.exe", "C:\\"}, FolderCase{"C:b.exe", "C:."}, FolderCase{"C:", "C:."},
                      FolderCase{"b.exe", "."}, FolderCase{"", "."}, FolderCase{"a\\b\\", "a\\b"},
                      FolderCase{"..\\b.exe", ".."}, FolderCase{"C:\\a\\..\\b\\c.exe", "C:\\b"},
                      FolderCase{"C:\\a\\.\\b.exe", "C:\\a"}, FolderCase{"\\b.exe", "\\"},
                      FolderCase{"\\\\server\\share\\b.exe", "\\\\server\\share\\"},
                      FolderCase{"\\\\server\\share", "\\\\server\\share"},
                      FolderCase{"//server/share/dir/b.exe", "\\\\server\\share\\dir"},
                      FolderCase{"\\\\.\\C:\\b.exe", "\\\\.\\C:\\"},
                      FolderCase{"\\\\?\\C:\\b.exe", "\\\\?\\C:\\"},
                      FolderCase{"\\\\?\\C:\\Prod\\..\\x\\b.exe", "\\\\?\\C:\\Prod\\..\\x"},
                      FolderCase{"\\\\?\\UNC\\server\\share\\b.exe", "\\\\?\\UNC\\server\\share\\"}));

}  // namespace

namespace {

TEST(VolumeName, ReadsDrivesSharesAndDevicePaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\x", "C:"},
        {"c:", "c:"},
        {"\\\\server\\share\\x", "\\\\server\\share"},
        {"\\\\server", ""},
        {"\\\\server\\", ""},
        {"\\\\server\\\\share", ""},
        {"\\\\\\Prod", ""},
        {"\\\\?\\C:\\x", "\\\\?\\C:"},
        {"\\\\.\\C:", "\\\\.\\C:"},
        {"\\\\?\\Volume{0f2e}\\x", "\\\\?\\Volume{0f2e}"},
        {"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share"},
        {"\\\\.\\unc\\server\\share", "\\\\.\\unc\\server\\share"},
        {"\\\\?\\UNC\\server", ""},
        {"\\\\?\\UNCLE\\x", "\\\\?\\UNCLE"},
        {"\\\\?\\", ""},
        {"\\x", ""},
    };
    for (const auto& [path, volume] : cases) EXPECT_EQ(volumeName(path), volume) << path;

    for (const char* share : {"\\\\server\\share", "\\\\?\\UNC\\server\\share"}) {
        EXPECT_TRUE(namesItsRootWithoutSeparator(share)) << share;
    }
    for (const char* needsRoot : {"C:", "\\\\?\\C:", "\\\\.\\C:", "\\\\?\\Volume{0f2e}"}) {
        EXPECT_FALSE(namesItsRootWithoutSeparator(needsRoot)) << needsRoot;
    }
}

TEST(IsAbsolutePath, TellsPathsThatNameOnePlaceFromRelativeOnes) {
    for (const char* absolute : {"C:\\", "c:/", "C:\\Program Files (x86)\\ZEK", "\\\\server\\share", "//server/share",
                                 "\\\\?\\C:\\x", "\\\\.\\C:", "\\\\?\\UNC\\server\\share"}) {
        EXPECT_TRUE(isAbsolutePath(absolute)) << absolute;
    }
    for (const char* relative : {"", "C:", "C:x", "C:.", "\\", "/", "\\Prod", "/Prod", "Prod\\", "Prod",
                                 "ZEK Firmware Update Tool 2.2", "%ProgramFiles(x86)%\\ZEK", "1:\\x", ".\\x",
                                 // A share or device path without its server, share or name.
                                 "\\\\", "\\\\\\Prod", "\\\\\\Prod\\", "//\\Prod", "\\\\server",
                                 "\\\\server\\", "\\\\server\\\\share", "\\\\?\\", "\\\\?\\UNC\\server\\",
                                 ".\\C:\\Windows"}) {
        EXPECT_FALSE(isAbsolutePath(relative)) << relative;
    }
}

}  // namespace
