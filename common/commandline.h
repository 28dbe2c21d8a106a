#pragma once

#include <string>
#include <string_view>

// One argument as a Windows command line reads it back: unchanged, or in
// double quotes when it holds a space or a tab (backslashes before a quote
// doubled, quotes escaped); an empty argument is "".
std::string quotedArgument(std::string_view argument);
