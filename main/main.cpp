// The setup program: stages the embedded 2.2.0 installer, runs it silently,
// completes the installation (compatibility file, updater start) and reports
// any failure in one error box with exit code 1 (in an unattended run, in the
// event log).
#include <string>

#include "installer/innerinstaller.h"
#include "installer/runinner.h"
#include "installer/stagedcopy.h"
#include "installer/stagingfolder.h"
#include "installer/writetemp.h"
#include "main/completion.h"
#include "main/errorbox.h"
#include "main/runguard.h"
#include "main/runstate.h"
#include "main/unattended.h"
#include "main/updaterstart.h"
#include "platform/dllsearch.h"
#include "platform/processtoken.h"

namespace {

constexpr const char* kStagingPattern = "zek22_inner_*.exe";
constexpr const char* kStagingFailed = "Could not stage installer: ";
constexpr const char* kInstallerFailed = "The 2.2.0 installer reported an error:\n\n";

void runSetup() {
    takeRunGuard();

    // The installer runs, and unpacks what it runs next, from a folder of the
    // run's own in the Windows folder's Temp (SYSTEM's own SystemTemp for a
    // run as SYSTEM), never the user's TEMP.
    auto parent = stagingParentFolder(isLocalSystem(processTokenUser()));
    if (parent.error) fatal(kStagingFailed + parent.error->text);
    auto folder = createStagingFolder(parent.value, stagingFolderOfRun());
    if (folder.error) fatal(kStagingFailed + folder.error->text);
    // The folder's final path, which nothing can move while the run holds it.
    const std::string stagingFolder = folder.value;
    sweepEarlierStagingFolders(stagingFolderOfRun(), folderDeletionOfRun());

    auto staged = writeTemp(stagingFolder, kStagingPattern, innerInstaller(), stagedCopyOfRun());
    if (staged.error) fatal(kStagingFailed + staged.error->text);
    const std::string stagedCopy = staged.value;

    // Held until the installer has ended, so that what runs is what was staged.
    auto held = holdStagedCopy(stagedCopy, innerInstaller());
    if (held.error) fatal(kStagingFailed + held.error->text);
    const Status installed = runInner(stagedCopy, stagingFolder);
    held.value.reset();
    if (installed) {
        // The output is what the box may cut to fit the screen; the reason stays.
        const std::string_view output = installerOutput(*installed);
        fatal(kInstallerFailed + installed->text.substr(0, installed->text.size() - output.size()), output);
    }

    completeSetup();

    deleteStagedCopyOfRun();
    releaseRunGuard();
}

}  // namespace

int main() {
    limitDllSearchToSystemFolder();
    recogniseUnattendedRun();
    // Nothing in the run throws on purpose. An exception that gets here, in
    // practice memory running out, has released what the run held on its way
    // (the staged copy and its folder among it) and ends the run as a failure.
    try {
        runSetup();
    } catch (...) {
        abandonRun();
    }
    return 0;
}
