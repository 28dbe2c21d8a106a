#pragma once

#include <string>

#include "common/error.h"

// The text with each %NAME% of a variable of the system's environment
// replaced by its value; references to variables that are not set there stay
// as they are. The system's environment is the one Windows gives a process
// of no user (userenv's CreateEnvironmentBlock without a token): the
// variables of HKLM's Session Manager\Environment and the system's folders.
// The program's own environment is not used: an elevated program inherits
// the user's variables, which come from HKCU\Environment, and the user's
// unelevated programs can set those. An error when the system's environment
// cannot be had or is not the system's (its SystemRoot or SystemDrive is not
// the system's folder: Wine takes those two from the calling process), when
// the expansion does not fit into the 32,767 units of a Windows string, or
// when it holds a NUL. UTF-8 in and out.
Result<std::string> expandSystemEnvironmentStrings(const std::string& text);
