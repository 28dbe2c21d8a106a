// Which way the updater is started, told by the run's token user, the user
// of the desktop's shell and whether the run is in a job. Wine never runs a
// program as SYSTEM or as another user than the desktop's, so the routes are
// recorded here instead of taken, and the users come from stand-ins.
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
#include "platform/sessionuser.h"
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
    const char* desktop;   // SID string of the desktop shell's user; "" for one that could not be told
    bool inJob;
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

// The routes, each recording that it was taken and giving what `c` says.
UpdaterStartRoutes recordingRoutes(const RouteCase& c, std::vector<std::string>& taken) {
    return {
        [&c, &taken](const std::string& updater) {
            taken.push_back("desktop shell " + updater);
            return c.desktopShell;
        },
        [&c, &taken](const std::string& updater) {
            taken.push_back("shell application " + updater);
            return c.shellApplication;
        },
        [&taken](const std::string& updater) { taken.push_back("direct " + updater); },
        [&c, &taken](const std::string& updater, const std::string& folder) {
            taken.push_back("signed-in user " + updater + " in " + folder);
            return c.signedInStart;
        },
        [&taken](const std::string& folder, std::uint32_t tokenError) {
            taken.push_back("event: " + updaterNotStartedText(folder, tokenError));
        },
    };
}

TEST_P(UpdaterStart, TakesTheRoutesThatTheRunsUserAllows) {
    const RouteCase& c = GetParam();
    std::vector<std::string> taken;

    startUpdater("C:\\Program Files (x86)\\ZEK", RunUsers{sidOrNone(c.runUser), sidOrNone(c.desktop)}, c.inJob,
                 recordingRoutes(c, taken));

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
        RouteCase{"DesktopsUserWhoseDesktopShellTakesIt", kUser, kUser, false, std::nullopt, kNoShell, {}, {kDesktopShell}},
        RouteCase{"DesktopsUserWithoutADesktopShell", kUser, kUser, false, kNoShell, std::nullopt, {},
                  {kDesktopShell, kShellApplication}},
        RouteCase{"DesktopsUserWithoutAnyShell", kUser, kUser, false, kNoShell, kNoShell, {},
                  {kDesktopShell, kShellApplication, kDirect}},
        // Over the shoulder: an administrator's name typed into the
        // elevation prompt of a standard user's desktop.
        RouteCase{"AdministratorOnAnotherUsersDesktop", kAdministrator, kUser, false, kNoShell, kNoShell, {},
                  {kDesktopShell}},
        RouteCase{"DesktopsUserThatCannotBeTold", kUser, "", false, kNoShell, kNoShell, {}, {kDesktopShell}},
        RouteCase{"RunsUserThatCannotBeRead", "", kUser, false, kNoShell, kNoShell, {}, {kDesktopShell}},
        RouteCase{"NeitherUserCanBeTold", "", "", false, kNoShell, kNoShell, {}, {kDesktopShell}},
        // "Shell.Application" would start it inside the job.
        RouteCase{"DesktopsUserInAJob", kUser, kUser, true, kNoShell, std::nullopt, {}, {kDesktopShell, kDirect}},
        RouteCase{"DesktopsUserInAJobWhoseDesktopShellTakesIt", kUser, kUser, true, std::nullopt, kNoShell, {},
                  {kDesktopShell}},
        RouteCase{"AdministratorOnAnotherUsersDesktopInAJob", kAdministrator, kUser, true, kNoShell, kNoShell, {},
                  {kDesktopShell}},
        // Not SYSTEM, though near it: a local service account's own session.
        RouteCase{"LocalService", "S-1-5-19", "S-1-5-19", false, kNoShell, kNoShell, {},
                  {kDesktopShell, kShellApplication, kDirect}},
        RouteCase{"SystemWithASignedInUser", "S-1-5-18", kUser, false, kNoShell, kNoShell,
                  {SessionUserOutcome::started, ERROR_SUCCESS}, {kSignedInUser}},
        RouteCase{"SystemWithoutASignedInUser", "S-1-5-18", "", false, kNoShell, kNoShell,
                  {SessionUserOutcome::noUserToken, ERROR_NO_TOKEN},
                  {kSignedInUser, kNotStarted + "no one is signed in at this desktop."}},
        RouteCase{"SystemWhoseSessionIsGone", "S-1-5-18", "", false, kNoShell, kNoShell,
                  {SessionUserOutcome::noUserToken, ERROR_CTX_WINSTATION_NOT_FOUND},
                  {kSignedInUser, kNotStarted + "the token of the user signed in at this desktop could not be had: " +
                                      systemText(ERROR_CTX_WINSTATION_NOT_FOUND)}},
        RouteCase{"SystemWhoseStartFails", "S-1-5-18", kUser, false, std::nullopt, std::nullopt,
                  {SessionUserOutcome::failed, ERROR_SUCCESS}, {kSignedInUser}},
        RouteCase{"SystemInAJob", "S-1-5-18", kUser, true, kNoShell, kNoShell,
                  {SessionUserOutcome::started, ERROR_SUCCESS}, {kSignedInUser}}),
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

struct UsersCase {
    const char* name;
    const char* runUser;      // what the token lookup gives; "" for nothing
    const char* desktopUser;  // what the desktop lookup gives; "" for nothing
    bool desktopAsked;
    std::vector<std::string> taken;  // with every route failing
};

void PrintTo(const UsersCase& c, std::ostream* out) { *out << c.name; }

class RunUsersFromLookups : public ::testing::TestWithParam<UsersCase> {};

// The users as the run reads them, through stand-ins for its lookups, and
// the routes that they leave the run when no route starts the updater.
TEST_P(RunUsersFromLookups, GiveTheRunsAndTheDesktopsUserAndTheRoutesTheyAllow) {
    const UsersCase& c = GetParam();
    bool desktopAsked = false;
    const RunUserLookups lookups{[&] { return sidOrNone(c.runUser); },
                                 [&] {
                                     desktopAsked = true;
                                     return sidOrNone(c.desktopUser);
                                 }};

    const RunUsers users = runUsers(lookups);

    EXPECT_EQ(users.token, sidOrNone(c.runUser));
    EXPECT_EQ(users.desktop, c.desktopAsked ? sidOrNone(c.desktopUser) : std::vector<unsigned char>{});
    EXPECT_EQ(desktopAsked, c.desktopAsked);
    const RouteCase failing{c.name, "", "", false, kNoShell, kNoShell, {SessionUserOutcome::failed, 0}, {}};
    std::vector<std::string> taken;
    startUpdater(kFolder, users, false, recordingRoutes(failing, taken));
    EXPECT_EQ(taken, c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, RunUsersFromLookups,
    ::testing::Values(
        UsersCase{"UsualElevationOfTheDesktopsUser", kUser, kUser, true, {kDesktopShell, kShellApplication, kDirect}},
        // Over the shoulder, or a separate administrator account of
        // Administrator Protection.
        UsersCase{"AdministratorOnAStandardUsersDesktop", kAdministrator, kUser, true, {kDesktopShell}},
        // No shell window, or its process's user cannot be read.
        UsersCase{"DesktopsUserUnknown", kUser, "", true, {kDesktopShell}},
        UsersCase{"BothUnknown", "", "", true, {kDesktopShell}},
        UsersCase{"SystemDoesNotLookAtTheDesktop", "S-1-5-18", kUser, false, {kSignedInUser}}),
    [](const auto& info) { return std::string(info.param.name); });

// Under Wine the desktop's shell window, the window holder's (see
// tests/helpers/windowholder.cpp), belongs to a process of the run's own
// user, as with the usual elevation on Windows: every route stays open.
TEST(DesktopShellUser, IsTheUserOfTheProcessThatOwnsTheShellWindow) {
    ASSERT_NE(GetShellWindow(), nullptr) << "the window holder keeps the desktop's shell window";

    const std::vector<unsigned char> desktop = desktopShellUser();

    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop, processTokenUser());
    EXPECT_EQ(runUsers().desktop, desktop);
}

}  // namespace
