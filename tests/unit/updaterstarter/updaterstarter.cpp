// Starts the updater the way the setup program's last step does, by one
// route, so that a test can put that start inside a job of its own:
//
//   updaterstarter direct UPDATER            startUpdaterDirectly
//   updaterstarter signed-in UPDATER FOLDER  the start as the user signed in
//                                            at this session
//   updaterstarter setup UPDATER FOLDER      startUpdater as the desktop's
//                                            user, in this process's job,
//                                            with the program's own routes
//                                            but no desktop shell
//
// The exit code is 0 when the route says it started the updater (the direct
// start and startUpdater say nothing: 0), 1 when it did not, 2 for a wrong
// command line.
#include <string>
#include <vector>

#include "common/text.h"
#include "main/directstart.h"
#include "main/updaterstart.h"
#include "platform/process.h"
#include "platform/processtoken.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring route = argv[1];
    const std::string updater = toUtf8(argv[2]);
    if (route == L"direct") {
        startUpdaterDirectly(updater);
        return 0;
    }
    if (route == L"signed-in" && argc == 4) {
        const SessionUserStart started = ownUpdaterStartRoutes().signedInUser(updater, toUtf8(argv[3]));
        return started.outcome == SessionUserOutcome::started ? 0 : 1;
    }
    if (route == L"setup" && argc == 4) {
        // The desktop's shell would start the updater with its own
        // environment, and so out of every job: here it takes none, and the
        // run's user stands in for the desktop's.
        UpdaterStartRoutes routes = ownUpdaterStartRoutes();
        routes.desktopShell = [](const std::string&) -> Status { return makeError("no desktop shell here"); };
        const std::vector<unsigned char> user = processTokenUser();
        startUpdater(toUtf8(argv[3]), RunUsers{user, user}, processInJob(), routes);
        return 0;
    }
    return 2;
}
