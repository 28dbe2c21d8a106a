// Texts for the Windows wrappers that hold what is not valid UTF-8 or what
// Windows cannot take: a byte that is no UTF-8 reaches Windows as U+FFFD, a
// NUL is refused before any call, since Windows would end the name there
// and act on another one.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <ostream>
#include <string>

#include "common/error.h"
#include "platform/com.h"
#include "platform/comautomation.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/protectedfolder.h"
#include "platform/registry.h"

namespace {

using namespace std::string_literals;

struct NameCall {
    const char* name;
    std::function<Status(const std::string& text)> call;
    std::uint32_t refusedWith;  // the code of the refusal of a text with a NUL
};

void PrintTo(const NameCall& c, std::ostream* out) { *out << c.name; }

// Places that do not exist, so that a text that reaches Windows changes nothing.
const std::string kMissingFolder = "C:\\zek missing folder\\";

class TextForWindows : public ::testing::TestWithParam<NameCall> {};

TEST_P(TextForWindows, HoldingANulIsRefusedBeforeWindowsIsCalled) {
    const Status refused = GetParam().call("zek\0name"s);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code, GetParam().refusedWith) << refused->text;
}

TEST_P(TextForWindows, HoldingAByteThatIsNoUtf8ReachesWindows) {
    const Status outcome = GetParam().call("zek\xFFname");
    if (outcome) {
        EXPECT_NE(outcome->code, GetParam().refusedWith) << outcome->text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TextForWindows,
    ::testing::Values(
        NameCall{"OpenKeyForReading",
                 [](const std::string& text) {
                     return openKeyForReading(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + text).error;
                 },
                 ERROR_INVALID_NAME},
        NameCall{"QueryValue", [](const std::string& text) { return queryValue(HKEY_LOCAL_MACHINE, text).error; },
                 ERROR_INVALID_NAME},
        NameCall{"OpenExistingNoFollow",
                 [](const std::string& text) {
                     return openExistingNoFollow(kMissingFolder + text, FileAccess::read).error;
                 },
                 ERROR_INVALID_NAME},
        NameCall{"OpenFolderToRead",
                 [](const std::string& text) { return openFolderToRead(kMissingFolder + text).error; },
                 ERROR_INVALID_NAME},
        NameCall{"CreateProtectedFolder",
                 [](const std::string& text) { return createProtectedFolder(kMissingFolder + text); },
                 ERROR_INVALID_NAME},
        NameCall{"ExpandSystemEnvironmentStrings",
                 [](const std::string& text) { return expandSystemEnvironmentStrings(text).error; },
                 ERROR_INVALID_PARAMETER},
        NameCall{"ClassFromProgId", [](const std::string& text) { return classFromProgId(text).error; },
                 static_cast<std::uint32_t>(E_INVALIDARG)},
        NameCall{"AllocateBstr", [](const std::string& text) { return allocateBstr(text).error; },
                 static_cast<std::uint32_t>(E_INVALIDARG)},
        NameCall{"StartDetached",
                 [](const std::string& text) {
                     const std::string application = kMissingFolder + text + ".exe";
                     return startDetached(application, "\"" + application + "\"");
                 },
                 ERROR_INVALID_NAME}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextForWindows, ByteThatIsNoUtf8ComesBackAsTheReplacementCharacter) {
    const auto expanded = expandSystemEnvironmentStrings("zek\xFF");
    ASSERT_FALSE(expanded.error) << expanded.error->text;
    EXPECT_EQ(expanded.value, "zek\xEF\xBF\xBD");
    EXPECT_FALSE(pathExists(kMissingFolder + "\xFF"));
    EXPECT_FALSE(pathExists("C:\\windows\0"s));
}

}  // namespace
