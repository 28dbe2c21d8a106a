#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/error.h"

using NumberSource = std::function<std::uint32_t()>;

// What the program creates under a fresh name, for whoever owns it from the
// moment it exists: its path in Windows' form, set before each attempt to
// create it, and whether that attempt created it. Deleting it by this path
// needs no memory.
struct TempFileClaim {
    std::wstring path;
    bool created = false;
};

// A fresh pseudo-random number from the system's generator.
std::uint32_t randomNumber();

// The folder, a backslash unless the folder already ends in one (or in a
// slash), then `name`.
std::string tempName(const std::string& folder, std::string_view name);

// Creates something new in `folder` under a name made of `prefix`, a number
// from `nextNumber` and `suffix`, with `create`, which fails with the
// system's code when the name exists: while it does, with a new number, 10,000
// times at most. Gives the path created; `claim` names each attempt before
// it is made and tells whether it created the name. Any other failure of
// `create` ends it at once with that error; 10,000 names that exist end it
// with the "createtemp" error for folder\prefix*suffix.
Result<std::string> createFreshlyNamed(const std::string& folder, std::string_view prefix, std::string_view suffix,
                                       const NumberSource& nextNumber, TempFileClaim& claim,
                                       const std::function<Status(const std::string& path)>& create);
