#pragma once

#include <string>

#include "common/error.h"

// Each hands the start of the updater at `updaterPath` to a shell's
// automation object and does not wait for the updater. The error, absent
// when the shell accepted the request, is a COM error whose code is the
// failing call's HRESULT.

// The desktop's own shell, in the desktop user's process, which starts the
// updater as that user. An error without a code when there is no desktop
// shell or a step towards it fails.
Status launchThroughDesktopShell(const std::string& updaterPath);

// The object registered as "Shell.Application", which lives in this process:
// what it starts inherits this program's rights, so it is what remains when
// no desktop shell takes the start.
Status launchAsDesktopUser(const std::string& updaterPath);
