#pragma once

#include <string>
#include <string_view>

// One argument as a Windows command line reads it back: unchanged, or in
// double quotes when it holds a space or a tab (backslashes before a quote
// doubled, quotes escaped); an empty argument is "".
std::string quotedArgument(std::string_view argument);

// Starts the updater as a child of the setup program, with the setup
// program's rights, environment and current folder, its standard handles on
// the null device, and does not wait for it. A failed start is dropped: it
// does not matter to the run.
void startUpdaterDirectly(const std::string& updaterPath);
