#include "main/updaterstart.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <utility>

#include "common/commandline.h"
#include "common/paths.h"
#include "installfolder/installdir.h"
#include "launch/desktoplaunch.h"
#include "main/directstart.h"
#include "main/eventreport.h"
#include "platform/processtoken.h"
#include "platform/sessionuser.h"
#include "platform/windowstation.h"

namespace {

SessionUserStart startAsSignedInUser(const std::string& updater, const std::string& folder) {
    const auto session = processSessionId();
    // Not the signed-in user's token failing: a start that failed, which is
    // not reported.
    if (!session) return {SessionUserOutcome::failed, GetLastError()};
    return startAsSessionUser(*session, updater, quotedArgument(updater), folder);
}

}  // namespace

const UpdaterStartRoutes& ownUpdaterStartRoutes() {
    static const UpdaterStartRoutes routes{launchThroughDesktopShell, launchAsDesktopUser,
                                           startUpdaterDirectly, startAsSignedInUser,
                                           reportUpdaterNotStartedEvent};
    return routes;
}

const RunUserLookups& ownRunUserLookups() {
    static const RunUserLookups lookups{processTokenUser, desktopShellUser};
    return lookups;
}

RunUsers runUsers(const RunUserLookups& lookups) {
    std::vector<unsigned char> token = lookups.token();
    if (isLocalSystem(token)) return {std::move(token), {}};
    return {std::move(token), lookups.desktop()};
}

bool isLocalSystem(const std::vector<unsigned char>& sid) {
    const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    constexpr std::size_t size = offsetof(SID, SubAuthority) + sizeof(DWORD);
    if (sid.size() != size) return false;
    SID read{};
    std::memcpy(&read, sid.data(), size);
    return read.Revision == SID_REVISION && read.SubAuthorityCount == 1 &&
           std::memcmp(&read.IdentifierAuthority, &nt, sizeof(nt)) == 0 &&
           read.SubAuthority[0] == SECURITY_LOCAL_SYSTEM_RID;
}

void startUpdater(const std::string& installFolder, const RunUsers& users, bool inJob,
                  const UpdaterStartRoutes& routes) {
    const std::string updater = joinPath(installFolder, updaterName);
    // A service account's run on a user's desktop (a remote tool's "run as
    // SYSTEM, interactively"): the desktop's shell is another account's, and
    // both of the other ways would give the user an updater with SYSTEM's
    // rights.
    if (isLocalSystem(users.token)) {
        const SessionUserStart started = routes.signedInUser(updater, installFolder);
        if (started.outcome == SessionUserOutcome::noUserToken) routes.notStarted(installFolder, started.error);
        return;
    }
    // The setup's own rights on another user's desktop would hand that user
    // an administrator's updater, and with it an administrator's file
    // dialogs: only the desktop's shell, which starts it as its own user.
    // Two users that cannot be told are not the same user.
    const bool desktopIsTheRunsUser = !users.token.empty() && users.token == users.desktop;
    if (!desktopIsTheRunsUser) {
        static_cast<void>(routes.desktopShell(updater));
        return;
    }
    // When no shell takes the start, the setup program starts the updater
    // itself. "Shell.Application" starts it from within this process, in
    // this process's job, which a management agent may end with its run.
    if (!routes.desktopShell(updater)) return;
    if (!inJob && !routes.shellApplication(updater)) return;
    routes.direct(updater);
}
