#pragma once

#include <string>
#include <utility>
#include <vector>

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

// Variables to set in a child's environment: names and values, UTF-8.
using Variables = std::vector<std::pair<std::string, std::string>>;

// The environment block `block` ("NAME=value" entries, each ending in a NUL,
// an empty one last) with `variables` set: an entry of the same name, in any
// letter case, takes the new value in its place, others are added where
// their name sorts; every other entry stays as it is, in its order. The
// block ends with its empty entry.
std::wstring environmentWith(const wchar_t* block, const Variables& variables);

// This program's own environment with `variables` set (environmentWith).
std::wstring ownEnvironmentWith(const Variables& variables);
