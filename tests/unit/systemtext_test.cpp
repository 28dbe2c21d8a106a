// The system's message texts for error codes, and the exit-status texts.
#include "platform/systemtext.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

// What lets systemText grow its buffer: the system tells a message that
// does not fit from one that is missing.
TEST_F(SystemText, MessageInTooSmallARoomIsTooSmallNotMissing) {
    wchar_t buffer[4];
    const FillOutcome outcome = formatSystemMessage(ERROR_ACCESS_DENIED, 0x409, buffer, std::size(buffer));
    EXPECT_EQ(outcome.kind, FillOutcome::Kind::tooSmall);
}

TEST_F(SystemText, UnknownCodeGivesTheCodeInDecimal) {
    EXPECT_EQ(systemText(12345678), "winapi error #12345678");
    EXPECT_EQ(systemText(0x20001234), "winapi error #536875572");
    EXPECT_EQ(systemText(0xE0000001), "winapi error #3758096385");
}

constexpr std::uint32_t kUsEnglish = 0x409;
constexpr std::uint32_t kSystemDefault = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);

// A message table as FormatMessageW reads it: the languages it has messages
// in, and the error it reports for any other language.
struct FakeMessageTable {
    std::vector<std::pair<std::uint32_t, std::wstring>> messages;
    DWORD failure = ERROR_RESOURCE_LANG_NOT_FOUND;
    std::vector<std::pair<std::uint32_t, std::size_t>> asked;  // language and room of each call

    MessageLookup lookup() {
        return [this](std::uint32_t, std::uint32_t language, wchar_t* buffer, std::size_t room) {
            asked.emplace_back(language, room);
            for (const auto& [have, text] : messages) {
                if (have != language) continue;
                if (text.size() >= room) return tooSmall(0, ERROR_INSUFFICIENT_BUFFER);
                text.copy(buffer, text.size());
                return filled(text.size());
            }
            return failedWith(failure);
        };
    }
    std::vector<std::uint32_t> languagesAsked() const {
        std::vector<std::uint32_t> languages;
        for (const auto& [language, room] : asked) languages.push_back(language);
        return languages;
    }
};

// Only a missing US English text lets the system's own language have its
// say: the message table has no such language, or the language file is
// missing.
class MissingUsEnglish : public ::testing::TestWithParam<DWORD> {};

TEST_P(MissingUsEnglish, FallsBackToTheSystemDefaultLanguage) {
    FakeMessageTable table{{{kSystemDefault, L"Zugriff verweigert.\r\n"}}, GetParam(), {}};

    EXPECT_EQ(systemText(ERROR_ACCESS_DENIED, table.lookup()), "Zugriff verweigert.");
    EXPECT_EQ(table.languagesAsked(), (std::vector<std::uint32_t>{kUsEnglish, kSystemDefault}));
}

TEST_P(MissingUsEnglish, GivesTheCodeWhenTheSystemDefaultLanguageFailsAsWell) {
    FakeMessageTable table{{}, GetParam(), {}};

    EXPECT_EQ(systemText(ERROR_ACCESS_DENIED, table.lookup()), "winapi error #5");
}

INSTANTIATE_TEST_SUITE_P(Failures, MissingUsEnglish,
                         ::testing::Values(ERROR_RESOURCE_LANG_NOT_FOUND, ERROR_MUI_FILE_NOT_FOUND,
                                           ERROR_MUI_FILE_NOT_LOADED));

// Any other failure is the system having no message for the code: the
// other language is not asked.
class NoMessage : public ::testing::TestWithParam<DWORD> {};

TEST_P(NoMessage, GivesTheCodeWithoutAskingTheSystemDefaultLanguage) {
    FakeMessageTable table{{{kSystemDefault, L"Zugriff verweigert."}}, GetParam(), {}};

    EXPECT_EQ(systemText(ERROR_ACCESS_DENIED, table.lookup()), "winapi error #5");
    EXPECT_EQ(table.languagesAsked(), std::vector<std::uint32_t>{kUsEnglish});
}

INSTANTIATE_TEST_SUITE_P(Failures, NoMessage,
                         ::testing::Values(ERROR_MR_MID_NOT_FOUND, ERROR_RESOURCE_TYPE_NOT_FOUND,
                                           ERROR_INVALID_PARAMETER));

TEST(SystemTextLookup, TakesUsEnglishFirstAndAsksNoFurther) {
    FakeMessageTable table{{{kSystemDefault, L"Zugriff verweigert."}, {kUsEnglish, L"Access is denied.\r\n"}},
                           ERROR_SUCCESS,
                           {}};

    EXPECT_EQ(systemText(ERROR_ACCESS_DENIED, table.lookup()), "Access is denied.");
    EXPECT_EQ(table.languagesAsked(), std::vector<std::uint32_t>{kUsEnglish});
}

// A message that does not fit the first room is read again with more, in
// the same language, however long it is; 300 units come first.
TEST(SystemTextLookup, LongMessageIsReadWholeInTheSameLanguage) {
    for (const std::size_t length : {std::size_t{299}, std::size_t{300}, std::size_t{5000}, std::size_t{30000}}) {
        const std::wstring english = std::wstring(length - 2, L'x') + L"\r\n";
        FakeMessageTable table{{{kSystemDefault, L"Zugriff verweigert."}, {kUsEnglish, english}}, ERROR_SUCCESS, {}};

        EXPECT_EQ(systemText(ERROR_ACCESS_DENIED, table.lookup()), std::string(length - 2, 'x')) << length;
        ASSERT_FALSE(table.asked.empty());
        EXPECT_EQ(table.asked.front().second, 300u);
        for (const auto& [language, room] : table.asked) EXPECT_EQ(language, kUsEnglish) << length;
    }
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
