#include "launch/desktoplaunch.h"

#include "launch/desktopshell.h"
#include "launch/shellapplication.h"
#include "launch/shellexecute.h"
#include "platform/com.h"

// The shell's automation object from "Shell.Application" lives in this
// process, so what it starts would inherit this program's administrator
// rights. The desktop's own shell lives in the desktop user's process and
// starts the updater from there; "Shell.Application" is what remains when
// there is no desktop shell to ask.
Status launchAsDesktopUser(const std::string& updaterPath) {
    auto initialised = initialiseSingleThreadedApartment();
    if (initialised.error) return initialised.error;

    if (const auto desktop = desktopShell()) return invokeShellExecute(desktop->application.get(), updaterPath);

    const auto created = createShellApplication();
    if (created.error) return created.error;
    return invokeShellExecute(created.value.dispatch.get(), updaterPath);
}
