#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"

// "exit status N": decimal below 65536, else 0x and lowercase hexadecimal.
std::string exitStatusText(std::uint32_t exitCode);

// The installer's command line: the quoted path and the silent switches.
std::string innerCommandLine(const std::string& path);

// The installer's output as a failure shows it: the text that the process
// runner kept of it, trimmed, with its controls taken out (see plainText).
std::string shownOutput(std::string_view keptOutput);

// Runs the staged installer silently and waits for it and its output, in
// this program's environment but with TMP and TEMP naming `stagingFolder`,
// where the installer unpacks what it runs next, and with `stagingFolder` as
// its current folder: the folder the setup was started from (a Downloads
// folder, say) may hold DLLs that others put there. On a
// failed start or an exit code other than 0 the error's text is the reason,
// two line feeds and shownOutput of what the process runner kept of the
// installer's output (see KeptOutput); it wraps the reason.
Status runInner(const std::string& path, const std::string& stagingFolder);

// The installer's output in a failure of runInner: its text after the
// reason and the two line feeds.
std::string_view installerOutput(const Error& failure);
