#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/error.h"

// How much of a child's output is kept: its last 64 KiB, more than any
// message shows of it.
constexpr std::size_t kKeptOutputBytes = 64 * 1024;

struct ProcessOutcome {
    std::uint32_t exitCode = 0;
    // The end of standard output and standard error, as they arrived: at
    // most the last kKeptOutputBytes bytes.
    std::string output;
};

// Starts `application` with `commandLine` exactly as given, in
// `currentFolder` (this program's current folder when it is empty), with
// `environment` (a block of "NAME=value" entries, each ending in a NUL, and
// one more NUL), or this program's environment when it is empty. Standard input is the null
// device; standard output and standard error share one pipe, which is read
// to its end, keeping only the end. Returns once the child has ended and its output is complete.
// A failed start is a "fork/exec" error for the application.
Result<ProcessOutcome> runCapturingOutput(const std::string& application, const std::string& commandLine,
                                          const std::wstring& environment = {},
                                          const std::string& currentFolder = {});

// Starts `application` with `commandLine` exactly as given and does not wait
// for it. Its standard handles are the null device. It is created out of
// this program's job (CREATE_BREAKAWAY_FROM_JOB), so that a job that ends
// its processes with this program leaves it running; in a job that allows
// no breakaway, in it.
Status startDetached(const std::string& application, const std::string& commandLine);
