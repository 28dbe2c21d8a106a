#pragma once

#include <windows.h>

#include <optional>

// An unattended run is one that a management agent started, as SYSTEM, on a
// window station that no user sees or in session 0, where no user has been
// signed in since Windows Vista. No one can answer a box there, and an
// updater started there would run for no one, with SYSTEM's rights.
bool isUnattended(bool windowStationVisible, std::optional<DWORD> sessionId);

// Tells, once, at the start of the run, whether this run is unattended.
void recogniseUnattendedRun();

// What recogniseUnattendedRun found; false before it was called.
bool unattendedRun();
