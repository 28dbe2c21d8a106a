#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/sessionuser.h"

// The ways the updater can be started, each given the updater's path: the
// program's own, unless a test gives others.
struct UpdaterStartRoutes {
    // Through the desktop's own shell, as the desktop's user
    // (launchThroughDesktopShell).
    std::function<Status(const std::string& updater)> desktopShell;
    // Through "Shell.Application" in this process, with the setup program's
    // rights (launchAsDesktopUser).
    std::function<Status(const std::string& updater)> shellApplication;
    // As a child of the setup program, with its rights (startUpdaterDirectly).
    std::function<void(const std::string& updater)> direct;
    // As the user signed in at the run's session, in `folder`.
    std::function<SessionUserStart(const std::string& updater, const std::string& folder)> signedInUser;
    // Says in the event log that the updater was not started because the
    // signed-in user's token could not be had (`tokenError`).
    std::function<void(const std::string& installFolder, std::uint32_t tokenError)> notStarted;
};

// The program's own routes: launchThroughDesktopShell,
// launchAsDesktopUser, startUpdaterDirectly, the start as the user
// signed in at the run's session (startAsSessionUser) and
// reportUpdaterNotStartedEvent.
const UpdaterStartRoutes& ownUpdaterStartRoutes();

// Who runs the setup and who sits at its desktop, each a SID's bytes; empty
// when it cannot be told.
struct RunUsers {
    std::vector<unsigned char> token;    // the run's token user
    std::vector<unsigned char> desktop;  // the user of the desktop's shell
};

// Where the two users are read from: the program's own, unless a test gives
// others.
struct RunUserLookups {
    std::function<std::vector<unsigned char>()> token;    // processTokenUser
    std::function<std::vector<unsigned char>()> desktop;  // desktopShellUser
};

const RunUserLookups& ownRunUserLookups();

// The run's users. A run as LocalSystem does not look at the desktop: it
// starts the updater as the user signed in at its session, whoever the
// desktop's shell runs as.
RunUsers runUsers(const RunUserLookups& lookups = ownRunUserLookups());

// Whether `sid` (the bytes of a SID) is LocalSystem's, S-1-5-18.
bool isLocalSystem(const std::vector<unsigned char>& sid);

// Starts the updater in `installFolder` for the desktop's user: through the
// desktop's shell, else through "Shell.Application", else directly. A run
// whose token user is LocalSystem starts it only as the user signed in at
// its session, never with its own rights, and when that user's token cannot
// be had, not at all, and says so in the event log. A run whose token user
// is not the desktop's user (an administrator's name typed into the
// elevation prompt of a standard user's desktop), or either of whom cannot
// be told, asks only the desktop's shell, which starts it as the desktop's
// user. A run `inJob` passes over "Shell.Application", whose start stays in
// this process's job, for the direct start, which leaves the job where the
// job allows it. A failed start is not reported.
void startUpdater(const std::string& installFolder, const RunUsers& users, bool inJob,
                  const UpdaterStartRoutes& routes = ownUpdaterStartRoutes());
