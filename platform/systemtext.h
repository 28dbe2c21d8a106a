#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"

// The system's message for a Windows error code, in US English where the
// system has it, without trailing line breaks; "winapi error #<code>" when
// there is no message or it does not fit in 300 UTF-16 units.
std::string systemText(std::uint32_t code);

// "op path: <system text of code>".
Error systemError(const std::string& op, const std::string& path, std::uint32_t code);
