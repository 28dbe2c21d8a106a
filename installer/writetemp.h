#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"

using NumberSource = std::function<std::uint32_t()>;

// A fresh pseudo-random number from the system's generator.
std::uint32_t randomNumber();

// The folder, a backslash unless the folder already ends in one (or in a
// slash), then `name`.
std::string tempName(const std::string& folder, std::string_view name);

// Writes `bytes` to a new file in the user's temporary folder, named by
// `pattern` with its last "*" replaced by a random number, and gives the
// file's full path; the file is closed. On failure no file of the call
// remains and the path is empty.
Result<std::string> writeTemp(std::string_view pattern, std::span<const unsigned char> bytes);

// writeTemp with the random numbers drawn from `nextNumber`.
Result<std::string> writeTempWith(std::string_view pattern, std::span<const unsigned char> bytes,
                                  const NumberSource& nextNumber);
