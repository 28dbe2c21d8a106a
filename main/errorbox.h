#pragma once

#include <string>
#include <string_view>

#include "common/boxtext.h"

extern const char* const kErrorBoxTitle;

// Shows one modal message box with the setup program's title and `text`,
// without its NUL characters, as its body.
void messageBoxW(std::string_view text, unsigned flags);

// The error box's body: `message`, then as much of the end of the
// installer's output as fits in `box`, at most its last 40 lines and 1,200
// characters (see fitTail); words too long for a line are broken. NUL
// characters, which would end the box's text, are dropped first: the rest is
// what the box shows and measures. The installer's output comes as runInner
// gives it, decoded and without its controls.
std::string errorBoxBody(std::string_view message, std::string_view installerOutput, const BoxFit& box);

// Deletes the run's staged copy if there is one, gives back the one-run
// guard, shows the error box with `message` and the end of
// `installerOutput` that fits on the screen (in an unattended run, writes
// them to the event log instead), and ends the process with exit code 1.
[[noreturn]] void fatal(const std::string& message, std::string_view installerOutput = {});
