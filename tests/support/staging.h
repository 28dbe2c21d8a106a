#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "installer/writetemp.h"

// writeTemp into the folder that TMP (or TEMP) names, as the tests of the
// file's naming and writing use it; a claim of its own where none is given.
Result<std::string> writeTemp(std::string_view pattern, std::span<const unsigned char> bytes);
Result<std::string> writeTempWith(std::string_view pattern, std::span<const unsigned char> bytes,
                                  const NumberSource& nextNumber);
Result<std::string> writeTempWith(std::string_view pattern, std::span<const unsigned char> bytes,
                                  const NumberSource& nextNumber, TempFileClaim& claim);
