// The system's message texts for error codes, and the exit-status texts.
#include "platform/systemtext.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "common/text.h"
#include "installer/runinner.h"
#include "support/handleneutral.h"

namespace {

// The system's US English message, read without a size limit.
std::string usEnglishMessage(DWORD code) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    std::wstring text(message == nullptr ? L"" : message, length);
    LocalFree(message);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    return toUtf8(text);
}

class SystemText : public HandleNeutralTest {};

class KnownCode : public SystemText, public ::testing::WithParamInterface<DWORD> {};

TEST_P(KnownCode, IsTheSystemMessageWithoutTrailingLineBreaks) {
    const std::string expected = usEnglishMessage(GetParam());
    ASSERT_FALSE(expected.empty()) << "the system has no message for " << GetParam();
    const std::string text = systemText(GetParam());
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
}

INSTANTIATE_TEST_SUITE_P(Codes, KnownCode,
                         ::testing::Values(ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                                           ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_BAD_EXE_FORMAT));

TEST_F(SystemText, KeepsInsertsOfTheMessageAsTheyAre) {
    const std::string text = systemText(ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(text, usEnglishMessage(ERROR_MR_MID_NOT_FOUND));
    EXPECT_NE(text.find("%1"), std::string::npos) << text;
}

TEST_F(SystemText, UnknownCodeGivesTheCodeInDecimal) {
    EXPECT_EQ(systemText(12345678), "winapi error #12345678");
    EXPECT_EQ(systemText(0x20001234), "winapi error #536875572");
    EXPECT_EQ(systemText(0xE0000001), "winapi error #3758096385");
}

TEST(SystemError, IsTheOperationThePathAndTheSystemText) {
    const Error error = systemError("open", "C:\\Temp\\zek22_inner_1.exe", ERROR_ACCESS_DENIED);
    EXPECT_EQ(error.text, "open C:\\Temp\\zek22_inner_1.exe: " + usEnglishMessage(ERROR_ACCESS_DENIED));
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(error.cause, nullptr);
}

struct ExitStatusCase {
    std::uint32_t code;
    const char* text;
};

void PrintTo(const ExitStatusCase& c, std::ostream* out) { *out << c.code; }

class ExitStatus : public ::testing::TestWithParam<ExitStatusCase> {};

TEST_P(ExitStatus, IsDecimalBelow65536AndLowercaseHexadecimalFrom65536) {
    EXPECT_EQ(exitStatusText(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitStatus,
                         ::testing::Values(ExitStatusCase{1, "exit status 1"},
                                           ExitStatusCase{5, "exit status 5"},
                                           ExitStatusCase{65535, "exit status 65535"},
                                           ExitStatusCase{65536, "exit status 0x10000"},
                                           ExitStatusCase{0xABCDE, "exit status 0xabcde"},
                                           ExitStatusCase{0xC0000005, "exit status 0xc0000005"},
                                           ExitStatusCase{0xFFFFFFFF, "exit status 0xffffffff"}));

}  // namespace
