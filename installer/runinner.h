#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"

// "exit status N": decimal below 65536, else 0x and lowercase hexadecimal.
std::string exitStatusText(std::uint32_t exitCode);

// The installer's command line: the quoted path and the silent switches.
std::string innerCommandLine(const std::string& path);

// Runs the staged installer silently and waits for it and its output. On a
// failed start or an exit code other than 0 the error's text is the reason,
// two line feeds and the installer's trimmed output, of which at most the
// last 40 lines and 1,200 characters; it wraps the reason.
Status runInner(const std::string& path);
