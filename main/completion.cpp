#include "main/completion.h"

#include <string>

#include "installfolder/compatini.h"
#include "installfolder/installdir.h"
#include "main/errorbox.h"
#include "main/eventreport.h"
#include "main/unattended.h"
#include "main/updaterstart.h"
#include "platform/process.h"

namespace {

constexpr const char* kNoInstallFolder =
    "Installation finished, but the install directory could not be located.\nPlease contact ZEK support.";
constexpr const char* kCompatIniFailed = "Could not write Windows 11 compatibility file:\n";

}  // namespace

void completeSetup() {
    const std::string installFolder = findInstallDir();
    if (installFolder.empty()) fatal(kNoInstallFolder);

    if (const Status written = writeCompatIni(installFolder)) fatal(kCompatIniFailed + written->text);

    // The run has done its work: a failed updater start, also one that
    // memory ran out for, does not change its outcome.
    try {
        if (unattendedRun()) {
            if (someoneIsSignedIn()) {
                reportRunNotSeenEvent(installFolder);
            } else {
                reportUpdaterNotStartedEvent(installFolder);
            }
            return;
        }
        startUpdater(installFolder, runUsers(), processInJob());
    } catch (...) {
    }
}
