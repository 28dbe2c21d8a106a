#pragma once

#include <windows.h>

#include <optional>
#include <string>

// Where a run takes place, as far as it tells who can see it.
struct RunPlace {
    bool stationVisible = false;               // its window station is one users see
    std::optional<DWORD> session;              // its Remote Desktop Services session
    std::optional<std::wstring> desktop;       // the name of its thread's desktop
    std::optional<std::wstring> inputDesktop;  // the desktop that gets the user's input
};

// An unattended run is one that no user can see: a management agent started
// it as SYSTEM on a window station that no user sees or in session 0, where
// no user has been signed in since Windows Vista, or a packaging or kiosk
// tool on a desktop of its own, which no one switches to, or on the secure
// desktop of the sign-in screen. A run is attended only on a visible window
// station, outside session 0, on the desktop that gets the user's input or
// the one named "Default" (never "Winlogon"; names compared without letter
// case). No one can answer a box in an unattended run, and an updater
// started there would run for no one.
bool isUnattended(const RunPlace& place);

// Tells, once, at the start of the run, whether this run is unattended.
void recogniseUnattendedRun();

// Whether a user is signed in at the run's session or at the console's
// (WTSGetActiveConsoleSessionId): an unattended run beside a signed-in
// user is one that only cannot be seen.
bool someoneIsSignedIn();

// What recogniseUnattendedRun found; false before it was called.
bool unattendedRun();
