// Writing the options file beside the updater.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "installfolder/compatini.h"
#include "platform/systemtext.h"
#include "support/noleak.h"
#include "support/scratch.h"
#include "support/unixlink.h"

namespace {

const std::string kContents = "-Dos.name=\"Windows 10\"\n";

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(toUtf16(path)->c_str()); }
void setAttributes(const std::string& path, DWORD attributes) {
    SetFileAttributesW(toUtf16(path)->c_str(), attributes);
}

class CompatIni : public ::testing::Test {
protected:
    static Status write(const std::string& folder) {
        return withoutLeak([&] { return writeCompatIni(folder); });
    }
    static std::string errorText(const Status& status) { return status ? status->text : "no error"; }

    ScratchFolder folder{"zekcompat"};
    const std::string ini = folder.file("zekupdater.l4j.ini");
};

TEST_F(CompatIni, NewFileHoldsExactlyTheOptionLine) {
    EXPECT_EQ(compatIni, kContents);

    EXPECT_EQ(errorText(write(folder.path())), "no error");

    EXPECT_EQ(readFileBytes(ini), kContents);
    EXPECT_EQ(attributesOf(ini) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
}

TEST_F(CompatIni, ReplacesAnExistingFileCompletely) {
    const std::vector<std::pair<const char*, std::string>> earlier = {
        {"longer", "-Xmx512m\r\n-Dos.name=\"Windows 11\"\r\n" + std::string(5000, '#')},
        {"same length", std::string(23, 'z')},
        {"shorter", "-Xmx1g\n"},
        {"empty", ""},
        {"a previous run's", kContents},
    };
    for (const auto& [what, contents] : earlier) {
        SCOPED_TRACE(what);
        writeFileBytes(ini, contents);

        EXPECT_EQ(errorText(write(folder.path())), "no error");
        EXPECT_EQ(readFileBytes(ini), kContents);
    }
}

TEST_F(CompatIni, HiddenOrSystemFileIsOverwrittenAndKeepsItsAttributes) {
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
                                   DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
        SCOPED_TRACE(attributes);
        setAttributes(ini, FILE_ATTRIBUTE_NORMAL);
        writeFileBytes(ini, "old contents, longer than the option line");
        setAttributes(ini, attributes);
        ASSERT_EQ(attributesOf(ini) & attributes, attributes);

        EXPECT_EQ(errorText(write(folder.path())), "no error");
        EXPECT_EQ(readFileBytes(ini), kContents);
        EXPECT_EQ(attributesOf(ini) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), attributes);
    }
}

TEST_F(CompatIni, ReadOnlyFileGivesAnOpenErrorAndStaysAsItWas) {
    writeFileBytes(ini, "kept");
    setAttributes(ini, FILE_ATTRIBUTE_READONLY);
    const HANDLE probe = CreateFileW(toUtf16(ini)->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        // Wine keeps the mark as Unix permissions, which do not bind root.
        GTEST_SKIP() << "this system lets a read-only file be opened for writing";
    }

    EXPECT_EQ(errorText(write(folder.path())), "open " + ini + ": " + systemText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFileBytes(ini), "kept");
}

TEST_F(CompatIni, FileThatAnotherProgramKeepsFromWritingGivesAnOpenError) {
    writeFileBytes(ini, "kept");
    const HANDLE other = CreateFileW(toUtf16(ini)->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    const Status status = write(folder.path());
    CloseHandle(other);

    EXPECT_EQ(errorText(status), "open " + ini + ": " + systemText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(readFileBytes(ini), "kept");
}

// The file is never written through a link in its place, and no handle is
// left open when it is refused; a folder on the way that is a link is fine.
TEST_F(CompatIni, LinkInTheFilesPlaceIsRefusedButALinkedFolderIsNot) {
    const std::string other = folder.file("other.txt");
    writeFileBytes(other, "another file");
    {
        const ScopedUnixSymlink link(ini, other);
        ASSERT_TRUE(link.made());
        EXPECT_EQ(errorText(write(folder.path())), "open " + ini + ": is a link");
        EXPECT_EQ(readFileBytes(other), "another file");
    }
    {
        ASSERT_TRUE(CreateHardLinkW(toUtf16(ini)->c_str(), toUtf16(other)->c_str(), nullptr));
        EXPECT_EQ(errorText(write(folder.path())), "open " + ini + ": is a link");
        EXPECT_EQ(readFileBytes(other), "another file");
        ASSERT_TRUE(DeleteFileW(toUtf16(ini)->c_str()));
    }
    {
        const std::string nowhere = folder.file("nowhere.txt");
        const ScopedUnixSymlink link(ini, nowhere);
        ASSERT_TRUE(link.made());
        EXPECT_EQ(errorText(write(folder.path())), "open " + ini + ": exists although it could not be opened");
        EXPECT_FALSE(fileExists(nowhere));
    }
    {
        const std::string real = folder.file("real folder");
        ASSERT_TRUE(CreateDirectoryW(toUtf16(real)->c_str(), nullptr));
        const ScopedUnixSymlink link(folder.file("linked folder"), real);
        ASSERT_TRUE(link.made());
        EXPECT_EQ(errorText(write(folder.file("linked folder"))), "no error");
        EXPECT_EQ(readFileBytes(real + "\\zekupdater.l4j.ini"), kContents);
    }
}

TEST_F(CompatIni, FolderOfTheFilesNameGivesIsADirectory) {
    ASSERT_TRUE(CreateDirectoryW(toUtf16(ini)->c_str(), nullptr));

    EXPECT_EQ(errorText(write(folder.path())), "open " + ini + ": is a directory");
    EXPECT_NE(attributesOf(ini) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(CompatIni, MissingFolderGivesAnOpenErrorAndIsNotCreated) {
    const std::string missing = folder.file("not installed");

    EXPECT_EQ(errorText(write(missing)),
              "open " + missing + "\\zekupdater.l4j.ini: " + systemText(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(fileExists(missing));
}

TEST_F(CompatIni, WritesWhileAnotherProgramHoldsTheFileOpen) {
    writeFileBytes(ini, "held open by another program");
    const HANDLE other = CreateFileW(toUtf16(ini)->c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    EXPECT_EQ(errorText(write(folder.path())), "no error");
    CloseHandle(other);
    EXPECT_EQ(readFileBytes(ini), kContents);
}

// A product installed into a drive's root, in any of the forms of that root,
// gets its file there, not in the drive's current folder.
TEST_F(CompatIni, DriveRootWritesIntoTheRoot) {
    ASSERT_EQ(folder.path().substr(0, 3), "C:\\") << "the scratch folder must be on drive C";
    const std::string rootIni = "C:\\zekupdater.l4j.ini";
    ASSERT_FALSE(fileExists(rootIni)) << rootIni << " exists before the test";
    wchar_t previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(toUtf16(folder.path())->c_str()));

    for (const char* root : {"C:\\", "\\\\?\\C:\\", "\\\\.\\C:\\"}) {
        SCOPED_TRACE(root);
        const Status status = write(root);
        const std::string written = readFileBytes(rootIni);
        removeTree(rootIni);

        EXPECT_EQ(errorText(status), "no error");
        EXPECT_EQ(written, kContents);
        EXPECT_FALSE(fileExists(ini));
    }
    SetCurrentDirectoryW(previous);
}

}  // namespace
