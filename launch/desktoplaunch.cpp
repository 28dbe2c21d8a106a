#include "launch/desktoplaunch.h"

#include "launch/desktopshell.h"
#include "launch/shellapplication.h"
#include "launch/shellexecute.h"
#include "platform/com.h"

namespace {

Status shellApplicationExecute(const std::string& updaterPath) {
    const auto created = createShellApplication();
    if (created.error) return created.error;
    return invokeShellExecute(created.value.dispatch.get(), updaterPath);
}

}  // namespace

Status launchThroughDesktopShell(const std::string& updaterPath) {
    auto initialised = initialiseSingleThreadedApartment();
    if (initialised.error) return initialised.error;
    const auto desktop = desktopShell();
    if (!desktop) return makeError("no desktop shell answered");
    return invokeShellExecute(desktop->application.get(), updaterPath);
}

Status launchThroughShellApplication(const std::string& updaterPath) {
    auto initialised = initialiseSingleThreadedApartment();
    if (initialised.error) return initialised.error;
    return shellApplicationExecute(updaterPath);
}

// The shell's automation object from "Shell.Application" lives in this
// process, so what it starts would inherit this program's administrator
// rights. The desktop's own shell lives in the desktop user's process and
// starts the updater from there; "Shell.Application" is what remains when
// there is no desktop shell to ask.
Status launchAsDesktopUser(const std::string& updaterPath) {
    auto initialised = initialiseSingleThreadedApartment();
    if (initialised.error) return initialised.error;
    if (const auto desktop = desktopShell()) return invokeShellExecute(desktop->application.get(), updaterPath);
    return shellApplicationExecute(updaterPath);
}
