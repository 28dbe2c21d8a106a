#include "launch/desktoplaunch.h"

#include "launch/desktopshell.h"
#include "launch/shellapplication.h"
#include "launch/shellexecute.h"
#include "platform/com.h"

Status launchThroughDesktopShell(const std::string& updaterPath) {
    auto initialised = initialiseSingleThreadedApartment();
    if (initialised.error) return initialised.error;
    const auto desktop = desktopShell();
    if (!desktop) return makeError("no desktop shell answered");
    return invokeShellExecute(desktop->application.get(), updaterPath);
}

Status launchAsDesktopUser(const std::string& updaterPath) {
    auto initialised = initialiseSingleThreadedApartment();
    if (initialised.error) return initialised.error;
    const auto created = createShellApplication();
    if (created.error) return created.error;
    return invokeShellExecute(created.value.dispatch.get(), updaterPath);
}
