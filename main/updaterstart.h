#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/sessionuser.h"

// The ways the updater can be started, each given the updater's path: the
// program's own, unless a test gives others.
struct UpdaterStartRoutes {
    // Through the desktop's shell, as the desktop's user (launchAsDesktopUser).
    std::function<Status(const std::string& updater)> desktopShell;
    // As a child of the setup program, with its rights (startUpdaterDirectly).
    std::function<void(const std::string& updater)> direct;
    // As the user signed in at the run's session, in `folder`.
    std::function<SessionUserStart(const std::string& updater, const std::string& folder)> signedInUser;
    // Says in the event log that the updater was not started.
    std::function<void(const std::string& installFolder)> notStarted;
};

// The program's own routes: launchAsDesktopUser, startUpdaterDirectly, the
// start as the user signed in at the run's session (startAsSessionUser) and
// reportUpdaterNotStartedEvent.
const UpdaterStartRoutes& ownUpdaterStartRoutes();

// Whether `sid` (the bytes of a SID) is LocalSystem's, S-1-5-18.
bool isLocalSystem(const std::vector<unsigned char>& sid);

// Starts the updater in `installFolder` for the desktop's user: through the
// desktop's shell, else directly. A run whose token user (`runUser`, a SID's
// bytes) is LocalSystem starts it only as the user signed in at its session,
// never with its own rights, and when no one is signed in there, not at all,
// and says so in the event log. A failed start is not reported.
void startUpdater(const std::string& installFolder, const std::vector<unsigned char>& runUser,
                  const UpdaterStartRoutes& routes = ownUpdaterStartRoutes());
