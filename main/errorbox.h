#pragma once

#include <string>
#include <string_view>

extern const char* const kErrorBoxTitle;

// Shows one modal message box with the setup program's title and `text` as
// its body. A text that cannot be passed to Windows (it holds a NUL) leaves
// the body empty.
void messageBoxW(std::string_view text, unsigned flags);

// Deletes the run's staged copy if there is one, shows the error box with
// `message` (in an unattended run, writes it to the event log instead), and
// ends the process with exit code 1.
[[noreturn]] void fatal(const std::string& message);
