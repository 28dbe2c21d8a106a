#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "installer/freshname.h"

// Writes `bytes` to a new file in `folder`, named by `pattern` with its last
// "*" replaced by a random number, and gives the file's full path; the file
// is closed. On failure no file of the call remains and the path is empty.
// `claim` names the file from the moment it exists, so that it is never left
// behind when the run ends between its creation and the caller's taking the
// path: what goes wrong there, memory running out, leaves no error value to
// return.
Result<std::string> writeTemp(const std::string& folder, std::string_view pattern,
                              std::span<const unsigned char> bytes, TempFileClaim& claim);

// writeTemp with the random numbers drawn from `nextNumber`.
Result<std::string> writeTempWith(const std::string& folder, std::string_view pattern,
                                  std::span<const unsigned char> bytes, const NumberSource& nextNumber,
                                  TempFileClaim& claim);
