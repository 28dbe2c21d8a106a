// Holding the staged copy, locked against change, until the installer has run.
#include "installer/stagedcopy.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "platform/systemtext.h"
#include "support/handleneutral.h"
#include "support/pipeserver.h"
#include "support/restartdeletions.h"
#include "support/scratch.h"
#include "unittest.h"

namespace {

// Larger than one read of the comparison, so that a difference can lie
// beyond the first.
const std::vector<unsigned char> kInstaller = payload((5 << 20) / 2);

class StagedCopy : public HandleNeutralTest {
protected:
    ScratchFolder folder{"zekunit"};
    const std::string path = folder.file("zek22_inner_5.exe");
    const std::wstring widePath = toUtf16(path).value();
};

TEST_F(StagedCopy, HeldCopyCanBeReadAndStartedButNotChangedRenamedOrDeleted) {
    writeFileBytes(path, asString(kInstaller));

    auto held = holdStagedCopy(path, kInstaller);

    ASSERT_FALSE(held.error) << held.error->text;
    ASSERT_TRUE(held.value.valid());
    UniqueHandle reader(
        CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(reader.valid()) << "error " << GetLastError();
    reader.reset();
    const UniqueHandle writer(CreateFileW(widePath.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileW(widePath.c_str(), toUtf16(folder.file("swapped.exe"))->c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(widePath.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    held.value.reset();
    EXPECT_TRUE(DeleteFileW(widePath.c_str())) << "error " << GetLastError();
}

struct ChangedCase {
    const char* name;
    std::string (*contents)();
};

void PrintTo(const ChangedCase& c, std::ostream* out) { *out << c.name; }

class StagedCopyChanged : public StagedCopy, public ::testing::WithParamInterface<ChangedCase> {};

TEST_P(StagedCopyChanged, IsAVerifyErrorNamingThePath) {
    writeFileBytes(path, GetParam().contents());

    auto held = holdStagedCopy(path, kInstaller);

    ASSERT_TRUE(held.error);
    EXPECT_EQ(held.error->text, "verify " + path + ": the file differs from the embedded installer");
    EXPECT_FALSE(held.value.valid());
    EXPECT_TRUE(DeleteFileW(widePath.c_str())) << "the copy is still held: error " << GetLastError();
}

std::string withByteFlipped(std::size_t at) {
    std::string bytes = asString(kInstaller);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StagedCopyChanged,
    ::testing::Values(ChangedCase{"FirstByte", [] { return withByteFlipped(0); }},
                      // The comparison reads the copy 64 KiB at a time.
                      ChangedCase{"LastByteOfTheFirstRead", [] { return withByteFlipped((64 << 10) - 1); }},
                      ChangedCase{"FirstByteOfTheSecondRead", [] { return withByteFlipped(64 << 10); }},
                      ChangedCase{"ByteInTheSecondMegabyte", [] { return withByteFlipped((3 << 20) / 2); }},
                      ChangedCase{"LastByte", [] { return withByteFlipped(kInstaller.size() - 1); }},
                      ChangedCase{"Shorter",
                                  [] { return asString(kInstaller).substr(0, kInstaller.size() - 1); }},
                      ChangedCase{"Longer", [] { return asString(kInstaller) + "x"; }},
                      ChangedCase{"Empty", [] { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StagedCopy, MissingCopyIsAnOpenError) {
    auto held = holdStagedCopy(path, kInstaller);

    ASSERT_TRUE(held.error);
    EXPECT_EQ(held.error->text, "open " + path + ": " + systemText(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(held.value.valid());
}

// A named pipe where the copy should be (Wine puts pipes only in the pipes'
// own folder) is never taken for the copy.
TEST_F(StagedCopy, PipeInTheCopysPlaceIsNotADiskFile) {
    const std::string pipe = "\\\\.\\pipe\\zekunit-staged-copy";
    const UniqueHandle server = plantPipe(pipe);
    ASSERT_TRUE(server.valid());

    auto held = holdStagedCopy(pipe, kInstaller);

    ASSERT_TRUE(held.error);
    EXPECT_EQ(held.error->text, "open " + pipe + ": is not a disk file");
    EXPECT_FALSE(held.value.valid());
}

// A virus scanner, another program, that opens the just written copy
// without sharing, here the fake installer as "--hold MS", which inherits
// the handle and keeps it for MS milliseconds.
class StagedCopyScanned : public StagedCopy {
protected:
    void SetUp() override {
        StagedCopy::SetUp();
        writeFileBytes(path, asString(kInstaller));
    }
    void TearDown() override {
        if (scanner.valid()) {
            TerminateProcess(scanner.get(), 0);
            WaitForSingleObject(scanner.get(), INFINITE);
            scanner.reset();
        }
        StagedCopy::TearDown();
    }

    void scanFor(DWORD milliseconds) {
        const char* helper = std::getenv("ZEK_FAKE_INSTALLER_FILE");
        ASSERT_NE(helper, nullptr) << "ZEK_FAKE_INSTALLER_FILE is not set: run this test through ctest";
        SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
        UniqueHandle file(CreateFileW(widePath.c_str(), GENERIC_READ, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file.valid()) << "error " << GetLastError();
        const std::wstring program = toUtf16(helper).value();
        std::wstring commandLine = L"\"" + program + L"\" --hold " + std::to_wstring(milliseconds);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &started))
            << "error " << GetLastError();
        CloseHandle(started.hThread);
        scanner.reset(started.hProcess);
    }

    UniqueHandle scanner;
};

TEST_F(StagedCopyScanned, HoldWaitsForAScannerThatLetsGoWithinAboutTwoSeconds) {
    scanFor(1000);
    const DWORD start = GetTickCount();

    auto held = holdStagedCopy(path, kInstaller);

    const DWORD took = GetTickCount() - start;
    ASSERT_FALSE(held.error) << held.error->text;
    EXPECT_TRUE(held.value.valid());
    EXPECT_GE(took, 900u);
}

TEST_F(StagedCopyScanned, HoldFailsAsBeforeWhenTheScannerKeepsTheCopy) {
    scanFor(10000);
    const DWORD start = GetTickCount();

    auto held = holdStagedCopy(path, kInstaller);

    const DWORD took = GetTickCount() - start;
    ASSERT_TRUE(held.error);
    EXPECT_EQ(held.error->text, "open " + path + ": " + systemText(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(held.value.valid());
    EXPECT_GE(took, 1900u);
    EXPECT_LT(took, 3000u);
}

// Deleting the staged copy: another program may hold it for a moment.
class StagedCopyDeletion : public StagedCopy {
protected:
    void SetUp() override {
        StagedCopy::SetUp();
        writeFileBytes(path, "MZ");
    }
    void TearDown() override {
        SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_NORMAL);
        forgetDeletionAtRestart(path);
        StagedCopy::TearDown();
    }

    static DWORD millisecondsToDelete(const std::wstring& path) {
        const DWORD start = GetTickCount();
        deleteStagedCopy(path.c_str());
        return GetTickCount() - start;
    }

    UniqueHandle holdWithoutDeleteSharing() const {
        return UniqueHandle(CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    }
};

// What keeps the copy from being deleted for a while, and when it lets go.
struct LetGoCase {
    const char* name;
    bool readOnlyMark;  // else a program that holds the file open
    DWORD afterMs;
};

void PrintTo(const LetGoCase& c, std::ostream* out) { *out << c.name; }

class StagedCopyLetGo : public StagedCopyDeletion, public ::testing::WithParamInterface<LetGoCase> {};

TEST_P(StagedCopyLetGo, IsDeletedOnceFree) {
    UniqueHandle holder;
    if (GetParam().readOnlyMark) {
        ASSERT_TRUE(SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_READONLY));
        ASSERT_FALSE(DeleteFileW(widePath.c_str()));
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    } else {
        holder = holdWithoutDeleteSharing();
        ASSERT_TRUE(holder.valid());
    }
    std::thread letGo([&] {
        Sleep(GetParam().afterMs);
        if (GetParam().readOnlyMark) SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_NORMAL);
        holder.reset();
    });

    const DWORD took = millisecondsToDelete(widePath);
    letGo.join();

    EXPECT_FALSE(fileExists(path));
    EXPECT_GE(took, GetParam().afterMs - 50);
    EXPECT_FALSE(deletedAtRestart(path));
}

INSTANTIATE_TEST_SUITE_P(
    Holders, StagedCopyLetGo,
    ::testing::Values(LetGoCase{"ProgramThatLetsGoSoon", false, 300},
                      // A virus scanner that marked the file read-only while it looks at it.
                      LetGoCase{"ReadOnlyMarkClearedSoon", true, 300},
                      // Between the last retry, at 1.55 s, and the last attempt, at 2 s.
                      LetGoCase{"ProgramThatLetsGoJustBeforeTheLastAttempt", false, 1775}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StagedCopyDeletion, CopyStillHeldAfterAboutTwoSecondsIsDeletedAtTheNextRestart) {
    const UniqueHandle holder = holdWithoutDeleteSharing();
    ASSERT_TRUE(holder.valid());

    const DWORD took = millisecondsToDelete(widePath);

    EXPECT_TRUE(fileExists(path));
    EXPECT_GE(took, 1900u);
    EXPECT_LT(took, 3000u);
    EXPECT_TRUE(deletedAtRestart(path));
}

TEST_F(StagedCopyDeletion, DoesNotWaitWhenNothingHoldsTheCopyOrItIsGone) {
    EXPECT_LT(millisecondsToDelete(widePath), 100u);
    EXPECT_FALSE(fileExists(path));

    EXPECT_LT(millisecondsToDelete(widePath), 100u) << "a missing copy is no reason to wait";
    EXPECT_FALSE(deletedAtRestart(path));
}

}  // namespace
