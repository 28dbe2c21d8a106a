#pragma once

#include <span>
#include <string>

#include "common/error.h"
#include "platform/handle.h"

// Opens the staged copy so that no other process can write, rename or delete
// it while the handle is held, and checks that it still holds exactly
// `expected`. The staged copy lies in a folder that unelevated programs can
// write to, and it is about to run with administrator rights.
Result<UniqueHandle> holdStagedCopy(const std::string& path, std::span<const unsigned char> expected);
