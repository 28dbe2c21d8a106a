// The setup program: stages the embedded 2.2.0 installer, runs it silently,
// completes the installation (compatibility file, updater start) and reports
// any failure in one error box with exit code 1.
#include <string>

#include "installer/innerinstaller.h"
#include "installer/runinner.h"
#include "installer/stagedcopy.h"
#include "installer/writetemp.h"
#include "main/completion.h"
#include "main/errorbox.h"
#include "platform/dllsearch.h"
#include "platform/files.h"

namespace {

constexpr const char* kStagingPattern = "zek22_inner_*.exe";
const std::string kStagingFailed = "Could not stage installer: ";
const std::string kInstallerFailed = "The 2.2.0 installer reported an error:\n\n";

}  // namespace

int main() {
    limitDllSearchToSystemFolder();
    auto staged = writeTemp(kStagingPattern, innerInstaller());
    if (staged.error) fatal(kStagingFailed + staged.error->text);
    const std::string stagedCopy = staged.value;
    takeStagedCopy(stagedCopy);

    // Held until the installer has ended, so that what runs is what was staged.
    auto held = holdStagedCopy(stagedCopy, innerInstaller());
    if (held.error) fatal(kStagingFailed + held.error->text);
    const Status installed = runInner(stagedCopy);
    held.value.reset();
    if (installed) fatal(kInstallerFailed + installed->text);

    completeSetup();

    deleteFile(stagedCopy);
    return 0;
}
