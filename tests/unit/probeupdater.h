#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

#include "common/text.h"
#include "support/scratch.h"

// The child probe (ZEK_CHILD_PROBE, which ctest sets) copied into `install`
// as "zekupdater.exe", so that what starts the updater there starts the
// probe: the copy's path, empty when the probe is not named or the copy
// fails.
inline std::string probeAsUpdater(const ScratchFolder& install) {
    const char* probe = std::getenv("ZEK_CHILD_PROBE");
    if (probe == nullptr) return {};
    const std::string updater = install.file("zekupdater.exe");
    const auto from = toUtf16(pathThroughDriveZ(probe));
    const auto to = toUtf16(updater);
    if (!from || !to || !CopyFileW(from->c_str(), to->c_str(), TRUE)) return {};
    return updater;
}
