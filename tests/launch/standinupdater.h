#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/scratch.h"

// One start of the stand-in updater, as it recorded it.
struct UpdaterStart {
    std::string commandLine;
    std::string workingFolder;
    std::string options;  // the options file beside it as hex, or "-"
    std::string parent;   // the executable name of the process that started it
};

// A copy of the stand-in updater (ZEK_STANDIN_UPDATER) alone in a scratch
// folder whose name holds a space, and the starts it records there.
class StandInUpdater {
public:
    StandInUpdater();

    const std::string& folder() const { return scratch_.path(); }
    const std::string& path() const { return path_; }

    // The starts recorded so far.
    std::vector<UpdaterStart> starts() const;
    // The starts, once there are `count` of them or `timeoutMs` has passed.
    std::vector<UpdaterStart> waitForStarts(std::size_t count, DWORD timeoutMs = 15000) const;

private:
    ScratchFolder scratch_;
    std::string path_;
};

// The executable file name of this test program, as a process list names it.
std::string ownExecutableName();
