#pragma once

#include <string>

#include "support/scratch.h"

// A copy of the stand-in updater (ZEK_STANDIN_UPDATER) alone in a scratch
// folder whose name holds a space, where it records its starts
// (support/updaterstarts.h).
class StandInUpdater {
public:
    StandInUpdater();

    const std::string& folder() const { return scratch_.path(); }
    const std::string& path() const { return path_; }

private:
    ScratchFolder scratch_;
    std::string path_;
};

// The executable file name of this test program, as a process list names it.
std::string ownExecutableName();
