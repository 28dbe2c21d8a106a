#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"

using NumberSource = std::function<std::uint32_t()>;

// The file that writeTemp creates, for whoever owns it from the moment it
// exists: its path in Windows' form, set before each attempt to create it,
// and whether that attempt created it. Deleting the file by this path needs
// no memory.
struct TempFileClaim {
    std::wstring path;
    bool created = false;
};

// A fresh pseudo-random number from the system's generator.
std::uint32_t randomNumber();

// The folder, a backslash unless the folder already ends in one (or in a
// slash), then `name`.
std::string tempName(const std::string& folder, std::string_view name);

// Writes `bytes` to a new file in the user's temporary folder, named by
// `pattern` with its last "*" replaced by a random number, and gives the
// file's full path; the file is closed. On failure no file of the call
// remains and the path is empty. `claim` names the file from the moment it
// exists, so that it is never left behind when the run ends between its
// creation and the caller's taking the path: what goes wrong there, memory
// running out, leaves no error value to return.
Result<std::string> writeTemp(std::string_view pattern, std::span<const unsigned char> bytes,
                              TempFileClaim& claim);
Result<std::string> writeTemp(std::string_view pattern, std::span<const unsigned char> bytes);

// writeTemp with the random numbers drawn from `nextNumber`.
Result<std::string> writeTempWith(std::string_view pattern, std::span<const unsigned char> bytes,
                                  const NumberSource& nextNumber, TempFileClaim& claim);
Result<std::string> writeTempWith(std::string_view pattern, std::span<const unsigned char> bytes,
                                  const NumberSource& nextNumber);
