#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/error.h"
#include "common/keptoutput.h"

struct ProcessOutcome {
    std::uint32_t exitCode = 0;
    // The text of standard output and standard error, as they arrived, as
    // KeptOutput keeps it: UTF-8 or UTF-16 read as such, without NULs, of a
    // longer text its end below a mark of the cut.
    std::string output;
};

// Starts `application` with `commandLine` exactly as given, in
// `currentFolder` (this program's current folder when it is empty), with
// `environment` (a block of "NAME=value" entries, each ending in a NUL, and
// one more NUL), or this program's environment when it is empty. Standard
// input is the null device; standard output and standard error share one
// pipe, which is read to its end, keeping only the end of its text. Returns
// once the child has ended and its output is complete. A failed start is a
// "fork/exec" error for the application.
Result<ProcessOutcome> runCapturingOutput(const std::string& application, const std::string& commandLine,
                                          const std::wstring& environment = {},
                                          const std::string& currentFolder = {});

// Starts `application` with `commandLine` exactly as given and does not wait
// for it. Its standard handles are the null device. It is created out of
// this program's job (CREATE_BREAKAWAY_FROM_JOB), so that a job that ends
// its processes with this program leaves it running. A job that allows no
// breakaway refuses that with "access denied", and it is created again, in
// the job. Of nested jobs it leaves, without an error, this program's own
// job and each one above it up to the first that allows no breakaway, and
// stays in that one and those above it.
Status startDetached(const std::string& application, const std::string& commandLine);

// Whether this process runs in a job (IsProcessInJob), as a management
// agent's or a packaging tool's; true when that cannot be told.
bool processInJob();
