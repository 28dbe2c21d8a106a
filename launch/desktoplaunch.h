#pragma once

#include <string>

#include "common/error.h"

// Hands the start of the updater at `updaterPath` to the desktop user's
// shell: the automation object of the desktop window's shell when there is
// one, else the one registered as "Shell.Application". Does not wait for the
// updater. The error, absent when a shell accepted the request, is a COM
// error whose code is the failing call's HRESULT.
Status launchAsDesktopUser(const std::string& updaterPath);
