#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/error.h"

// Looks up the system's message for `code` in `language` into `buffer`, which
// has room for `room` UTF-16 units; gives the units written, 0 when there is
// no such message or it does not fit. FormatMessageW in the program.
using MessageLookup =
    std::function<std::uint32_t(std::uint32_t code, std::uint32_t language, wchar_t* buffer, std::uint32_t room)>;

// FormatMessageW of a system message, inserts ignored, as a MessageLookup.
std::uint32_t formatMessageW(std::uint32_t code, std::uint32_t language, wchar_t* buffer, std::uint32_t room);

// The system's message for a Windows error code, in US English where the
// system has it, else in the system's default language, without trailing
// line breaks; "winapi error #<code>" when neither language has a message
// that fits in 300 UTF-16 units.
std::string systemText(std::uint32_t code, const MessageLookup& lookup = formatMessageW);

// "op path: <system text of code>".
Error systemError(const std::string& op, const std::string& path, std::uint32_t code);
