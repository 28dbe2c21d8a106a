// Writing the options file beside the updater.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "installfolder/compatini.h"
#include "platform/files.h"
#include "platform/systemtext.h"
#include "support/noleak.h"
#include "support/pipeserver.h"
#include "support/scratch.h"
#include "support/unixlink.h"

namespace {

const std::string kContents = "-Dos.name=\"Windows 10\"\n";

FILETIME lastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(toUtf16(path)->c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}
void setLastWriteTime(const std::string& path, const FILETIME& time) {
    const HANDLE file = CreateFileW(toUtf16(path)->c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

// Whether a read-only mark keeps this system from opening the file for
// writing (Wine keeps the mark as Unix permissions, which do not bind root).
bool readOnlyHolds(const std::string& path) {
    const HANDLE probe = CreateFileW(toUtf16(path)->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return true;
    CloseHandle(probe);
    return false;
}

// The names in a folder, without "." and "..".
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (std::string& name : matchingNames(folder, "*")) {
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    return names;
}

Status refuseEverything(HANDLE, const std::string& path) { return operationError("open", path, "is a link"); }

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
    if (!readOnlyHolds(ini)) GTEST_SKIP() << "this system lets a read-only file be opened for writing";

    EXPECT_EQ(errorText(write(folder.path())), "open " + ini + ": " + systemText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFileBytes(ini), "kept");
}

// Another program reads the file and lets others only read it: the file
// cannot be written, but one that holds the line already is fine as it is.
TEST_F(CompatIni, FileThatAnotherProgramKeepsFromWritingIsAnOpenErrorUnlessItIsRight) {
    for (const auto& [contents, expected] :
         {std::pair<std::string, std::string>{"kept", "open " + ini + ": " + systemText(ERROR_SHARING_VIOLATION)},
          std::pair<std::string, std::string>{kContents, "no error"}}) {
        SCOPED_TRACE(contents);
        writeFileBytes(ini, contents);
        const HANDLE other = CreateFileW(toUtf16(ini)->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);

        const Status status = write(folder.path());
        CloseHandle(other);

        EXPECT_EQ(errorText(status), expected);
        EXPECT_EQ(readFileBytes(ini), contents);
    }
}

TEST_F(CompatIni, FileThatHoldsTheLineAlreadyIsNotWrittenAgain) {
    writeFileBytes(ini, kContents);
    const FILETIME longAgo{0x69050000, 0x01D5C036};  // 2020-01-01
    setLastWriteTime(ini, longAgo);

    EXPECT_EQ(errorText(write(folder.path())), "no error");

    const FILETIME written = lastWriteTime(ini);
    EXPECT_EQ(CompareFileTime(&written, &longAgo), 0) << "the file was written";
}

// Windows names are the same in any letter case: the file reached under
// another case is still the options file.
TEST_F(CompatIni, FileOfTheNameInOtherLetterCaseIsReplaced) {
    const std::string upper = folder.file("ZEKUPDATER.L4J.INI");
    writeFileBytes(upper, "old");
    ASSERT_EQ(namesIn(folder.path()), std::vector<std::string>{"ZEKUPDATER.L4J.INI"});

    EXPECT_EQ(errorText(write(folder.path())), "no error");
    EXPECT_EQ(readFileBytes(upper), kContents);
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

// A second name that holds the line and cannot be written is still a link:
// it does not count as the options file that is right already.
TEST_F(CompatIni, ReadOnlySecondNameIsRefusedAlthoughItHoldsTheLine) {
    const std::string other = folder.file("other.txt");
    writeFileBytes(other, kContents);
    ASSERT_TRUE(CreateHardLinkW(toUtf16(ini)->c_str(), toUtf16(other)->c_str(), nullptr));
    setAttributes(other, FILE_ATTRIBUTE_READONLY);
    if (!readOnlyHolds(ini)) GTEST_SKIP() << "this system lets a read-only file be opened for writing";

    EXPECT_EQ(errorText(write(folder.path())), "open " + ini + ": " + systemText(ERROR_ACCESS_DENIED));
    setAttributes(other, FILE_ATTRIBUTE_NORMAL);
}

// When the check refuses the file that the write has just created (on
// Windows, a create that a link in the folder turned to another place),
// that file is gone again; a file that was there before is left alone.
TEST_F(CompatIni, RefusedFileIsRemovedWhenTheWriteCreatedIt) {
    EXPECT_EQ(errorText(withoutLeak([&] { return writeCompatIni(folder.path(), refuseEverything); })),
              "open " + ini + ": is a link");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{});

    writeFileBytes(ini, "there before");
    EXPECT_EQ(errorText(writeCompatIni(folder.path(), refuseEverything)), "open " + ini + ": is a link");
    EXPECT_EQ(readFileBytes(ini), "there before");
}

// A new file whose handle cannot delete it (here, one without DELETE access)
// is deleted by its name once the handle is closed.
TEST_F(CompatIni, CreatedFileThatItsHandleCannotDeleteIsDeletedByName) {
    UniqueHandle file(
        CreateFileW(toUtf16(ini)->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file.valid());

    EXPECT_TRUE(deleteCreatedFile(file, ini));
    EXPECT_FALSE(file.valid());
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{});
}

// A named pipe where the file should be (Wine cannot put one in a folder, so
// the pipe's own folder stands in for the install folder).
TEST_F(CompatIni, PipeInTheFilesPlaceIsNotADiskFile) {
    const std::string pipeFolder = "\\\\.\\pipe";
    const std::string pipe = pipeFolder + "\\zekupdater.l4j.ini";
    const UniqueHandle server = plantPipe(pipe);
    ASSERT_TRUE(server.valid());

    const Status status = write(pipeFolder);

    EXPECT_EQ(errorText(status), "open " + pipe + ": is not a disk file");
}

// Only reparse points that stand for another name are links; the system
// keeps compressed, deduplicated and cloud files as reparse points too.
TEST(LinkTag, OnlyNameSurrogatesAreLinks) {
    const struct {
        DWORD attributes;
        DWORD tag;
        bool link;
    } cases[] = {
        {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, true},
        {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT, true},
        {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_DEDUP, false},
        {FILE_ATTRIBUTE_REPARSE_POINT, 0x9000001Au /* a cloud file */, false},
        {FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_COMPRESSED, IO_REPARSE_TAG_WOF, false},
        {FILE_ATTRIBUTE_COMPRESSED, 0, false},
        {FILE_ATTRIBUTE_NORMAL, IO_REPARSE_TAG_SYMLINK, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isNameSurrogate(c.attributes, c.tag), c.link) << std::hex << c.attributes << " " << c.tag;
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
