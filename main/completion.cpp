#include "main/completion.h"

#include <string>

#include "common/paths.h"
#include "installfolder/compatini.h"
#include "installfolder/installdir.h"
#include "launch/desktoplaunch.h"
#include "main/directstart.h"
#include "main/errorbox.h"
#include "main/eventreport.h"
#include "main/unattended.h"

namespace {

const std::string kNoInstallFolder =
    "Installation finished, but the install directory could not be located.\nPlease contact ZEK support.";
const std::string kCompatIniFailed = "Could not write Windows 11 compatibility file:\n";

}  // namespace

void completeSetup() {
    const std::string installFolder = findInstallDir();
    if (installFolder.empty()) fatal(kNoInstallFolder);

    if (const Status written = writeCompatIni(installFolder)) fatal(kCompatIniFailed + written->text);

    if (unattendedRun()) {
        reportUpdaterNotStartedEvent(installFolder);
        return;
    }
    const std::string updater = joinPath(installFolder, updaterName);
    // When no shell takes the start, the setup program starts the updater
    // itself; whether that works does not change the run's outcome.
    if (launchAsDesktopUser(updater)) startUpdaterDirectly(updater);
}
