#include "main/directstart.h"

#include "common/commandline.h"
#include "platform/process.h"

void startUpdaterDirectly(const std::string& updaterPath) {
    // A failed direct start is the run's last resort gone: nothing is left
    // to try, and the run ends as it would have.
    static_cast<void>(startDetached(updaterPath, quotedArgument(updaterPath)));
}
