#pragma once

#include <string>

#include "common/error.h"

// ExpandEnvironmentStringsW: the text with each %NAME% of a variable of this
// process's environment replaced by its value; references to variables that
// are not set stay as they are. UTF-8 in and out.
Result<std::string> expandEnvironmentStringsW(const std::string& text);
