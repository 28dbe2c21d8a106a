#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "common/error.h"

// Calls "ShellExecute" of a shell automation object through IDispatch: the
// updater with no arguments, its folder as working folder, the verb "open"
// and a normal window.
Status invokeShellExecute(IDispatch* shell, const std::string& updaterPath);
