#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/error.h"
#include "common/growingbuffer.h"

// Looks up the system's message for `code` in `language` into `buffer`, which
// has room for `room` UTF-16 units: the units written; or that the buffer is
// too small; or the failure's code (no message for the code, none in that
// language, ...).
using MessageLookup = std::function<FillOutcome(std::uint32_t code, std::uint32_t language, wchar_t* buffer,
                                                std::size_t room)>;

// FormatMessageW of a system message, inserts ignored, as a MessageLookup.
FillOutcome formatSystemMessage(std::uint32_t code, std::uint32_t language, wchar_t* buffer, std::size_t room);

// The system's message for a Windows error code, without trailing line
// breaks: in US English, or in the system's default language when the
// system has no US English text (no such language in its message table, no
// language file for it); read with as much room as it takes. "winapi error
// #<code>" when there is no message.
std::string systemText(std::uint32_t code, const MessageLookup& lookup = formatSystemMessage);

// "op path: <system text of code>".
Error systemError(const std::string& op, const std::string& path, std::uint32_t code);
