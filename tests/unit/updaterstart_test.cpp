// Which way the updater is started, told by the run's token user and the
// user signed in at its session. Wine never runs a program as SYSTEM or as
// another user than the desktop's, so the routes are recorded here instead
// of taken.
#include "main/updaterstart.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "main/eventreport.h"
#include "platform/processtoken.h"
#include "platform/systemtext.h"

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
    const char* runUser;   // SID string; "" for a user that could not be read
    const char* signedIn;  // SID string of the session's signed-in user; "" for one that could not be told
    Status desktopShell;   // what the desktop's shell gives
    Status shellApplication;
    SessionUserStart signedInStart;  // what the signed-in user's start gives
    std::vector<std::string> taken;
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class UpdaterStart : public ::testing::TestWithParam<RouteCase> {};

std::vector<unsigned char> sidOrNone(const char* text) {
    return *text ? sidBytes(text) : std::vector<unsigned char>{};
}

TEST_P(UpdaterStart, TakesTheRoutesThatTheRunsUserAllows) {
    const RouteCase& c = GetParam();
    std::vector<std::string> taken;
    const UpdaterStartRoutes routes{
        [&](const std::string& updater) {
            taken.push_back("desktop shell " + updater);
            return c.desktopShell;
        },
        [&](const std::string& updater) {
            taken.push_back("shell application " + updater);
            return c.shellApplication;
        },
        [&](const std::string& updater) { taken.push_back("direct " + updater); },
        [&](const std::string& updater, const std::string& folder) {
            taken.push_back("signed-in user " + updater + " in " + folder);
            return c.signedInStart;
        },
        [&](const std::string& folder, std::uint32_t tokenError) {
            taken.push_back("event: " + updaterNotStartedText(folder, tokenError));
        },
    };

    startUpdater("C:\\Program Files (x86)\\ZEK", RunUsers{sidOrNone(c.runUser), sidOrNone(c.signedIn)}, routes);

    EXPECT_EQ(taken, c.taken);
}

const Error kNoShell = makeError("CoCreateInstance", 0x80040154);
const std::string kUpdater = "C:\\Program Files (x86)\\ZEK\\zekupdater.exe";
const std::string kFolder = "C:\\Program Files (x86)\\ZEK";
const char* const kUser = "S-1-5-21-1-2-3-1001";
const char* const kAdministrator = "S-1-5-21-1-2-3-500";
const std::string kDesktopShell = "desktop shell " + kUpdater;
const std::string kShellApplication = "shell application " + kUpdater;
const std::string kDirect = "direct " + kUpdater;
const std::string kSignedInUser = "signed-in user " + kUpdater + " in " + kFolder;
const std::string kNotStarted = "event: Installed in " + kFolder + ". The updater was not started because ";

INSTANTIATE_TEST_SUITE_P(
    Users, UpdaterStart,
    ::testing::Values(
        RouteCase{"SignedInUserWhoseDesktopShellTakesIt", kUser, kUser, std::nullopt, kNoShell, {}, {kDesktopShell}},
        RouteCase{"SignedInUserWithoutADesktopShell", kUser, kUser, kNoShell, std::nullopt, {},
                  {kDesktopShell, kShellApplication}},
        RouteCase{"SignedInUserWithoutAnyShell", kUser, kUser, kNoShell, kNoShell, {},
                  {kDesktopShell, kShellApplication, kDirect}},
        // Over the shoulder: an administrator's name typed into the
        // elevation prompt of a standard user's desktop.
        RouteCase{"AdministratorOnAnotherUsersDesktop", kAdministrator, kUser, kNoShell, kNoShell, {},
                  {kDesktopShell}},
        RouteCase{"SignedInUserThatCannotBeTold", kUser, "", kNoShell, kNoShell, {}, {kDesktopShell}},
        RouteCase{"RunsUserThatCannotBeRead", "", kUser, kNoShell, kNoShell, {}, {kDesktopShell}},
        // Not SYSTEM, though near it: a local service account's own session.
        RouteCase{"LocalService", "S-1-5-19", "S-1-5-19", kNoShell, kNoShell, {},
                  {kDesktopShell, kShellApplication, kDirect}},
        RouteCase{"SystemWithASignedInUser", "S-1-5-18", kUser, kNoShell, kNoShell,
                  {SessionUserOutcome::started, ERROR_SUCCESS}, {kSignedInUser}},
        RouteCase{"SystemWithoutASignedInUser", "S-1-5-18", "", kNoShell, kNoShell,
                  {SessionUserOutcome::noUserToken, ERROR_NO_TOKEN},
                  {kSignedInUser, kNotStarted + "no one is signed in at this desktop."}},
        RouteCase{"SystemWhoseSessionIsGone", "S-1-5-18", "", kNoShell, kNoShell,
                  {SessionUserOutcome::noUserToken, ERROR_CTX_WINSTATION_NOT_FOUND},
                  {kSignedInUser, kNotStarted + "the token of the user signed in at this desktop could not be had: " +
                                      systemText(ERROR_CTX_WINSTATION_NOT_FOUND)}},
        RouteCase{"SystemWhoseStartFails", "S-1-5-18", kUser, std::nullopt, std::nullopt,
                  {SessionUserOutcome::failed, ERROR_SUCCESS}, {kSignedInUser}}),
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

// Under Wine the user signed in at the session is the run's own user, as
// with the usual elevation on Windows: every route stays open.
TEST(RunUsers, UnderWineTheSignedInUserIsTheRunsUser) {
    const RunUsers users = ownRunUsers();

    ASSERT_FALSE(users.token.empty());
    EXPECT_EQ(users.signedIn, users.token);
}

}  // namespace
