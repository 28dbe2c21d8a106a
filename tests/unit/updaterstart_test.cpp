// Which way the updater is started, told by the run's token user. Wine never
// runs a program as SYSTEM, so the routes are recorded here instead of taken.
#include "main/updaterstart.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/processtoken.h"

namespace {

std::vector<unsigned char> sidBytes(const char* text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(text, &sid)) return {};
    const auto* bytes = static_cast<const unsigned char*>(sid);
    std::vector<unsigned char> copy(bytes, bytes + GetLengthSid(sid));
    LocalFree(sid);
    return copy;
}

struct RouteCase {
    const char* name;
    const char* runUser;        // SID string; "" for a user that could not be read
    Status desktopShell;        // what the desktop's shell gives
    SessionUserStart signedIn;  // what the signed-in user's start gives
    std::vector<std::string> taken;
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class UpdaterStart : public ::testing::TestWithParam<RouteCase> {};

TEST_P(UpdaterStart, TakesTheRoutesThatTheRunsUserAllows) {
    const RouteCase& c = GetParam();
    std::vector<std::string> taken;
    const UpdaterStartRoutes routes{
        [&](const std::string& updater) {
            taken.push_back("desktop shell " + updater);
            return c.desktopShell;
        },
        [&](const std::string& updater) { taken.push_back("direct " + updater); },
        [&](const std::string& updater, const std::string& folder) {
            taken.push_back("signed-in user " + updater + " in " + folder);
            return c.signedIn;
        },
        [&](const std::string& folder) { taken.push_back("not started event " + folder); },
    };

    startUpdater("C:\\Program Files (x86)\\ZEK", *c.runUser ? sidBytes(c.runUser) : std::vector<unsigned char>{},
                 routes);

    EXPECT_EQ(taken, c.taken);
}

const Error kNoShell = makeError("CoCreateInstance", 0x80040154);
const std::string kUpdater = "C:\\Program Files (x86)\\ZEK\\zekupdater.exe";
const std::string kFolder = "C:\\Program Files (x86)\\ZEK";

INSTANTIATE_TEST_SUITE_P(
    Users, UpdaterStart,
    ::testing::Values(
        RouteCase{"UserWhoseShellTakesIt", "S-1-5-21-1-2-3-1001", std::nullopt, SessionUserStart::failed,
                  {"desktop shell " + kUpdater}},
        RouteCase{"UserWithoutAShell", "S-1-5-21-1-2-3-1001", kNoShell, SessionUserStart::failed,
                  {"desktop shell " + kUpdater, "direct " + kUpdater}},
        RouteCase{"UserThatCannotBeRead", "", kNoShell, SessionUserStart::failed,
                  {"desktop shell " + kUpdater, "direct " + kUpdater}},
        // Not SYSTEM, though near it: the local and network service accounts.
        RouteCase{"LocalService", "S-1-5-19", kNoShell, SessionUserStart::failed,
                  {"desktop shell " + kUpdater, "direct " + kUpdater}},
        RouteCase{"SystemWithASignedInUser", "S-1-5-18", kNoShell, SessionUserStart::started,
                  {"signed-in user " + kUpdater + " in " + kFolder}},
        RouteCase{"SystemWithoutASignedInUser", "S-1-5-18", kNoShell, SessionUserStart::noSignedInUser,
                  {"signed-in user " + kUpdater + " in " + kFolder, "not started event " + kFolder}},
        RouteCase{"SystemWhoseStartFails", "S-1-5-18", std::nullopt, SessionUserStart::failed,
                  {"signed-in user " + kUpdater + " in " + kFolder}}),
    [](const auto& info) { return std::string(info.param.name); });

// Wine runs every program as its own user, never as SYSTEM.
TEST(ProcessTokenUser, IsTheWholeSidOfTheRunsUser) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    unsigned char buffer[256];
    DWORD needed = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &needed));
    CloseHandle(token);
    char* text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
    const std::string expected = text;
    LocalFree(text);

    const std::vector<unsigned char> user = processTokenUser();

    EXPECT_EQ(user, sidBytes(expected.c_str())) << expected;
    EXPECT_FALSE(isLocalSystem(user));
    EXPECT_TRUE(isLocalSystem(sidBytes("S-1-5-18")));
}

}  // namespace
