#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"

struct ProcessOutcome {
    std::uint32_t exitCode = 0;
    std::string output;  // standard output and standard error, as they arrived
};

// Starts `application` with `commandLine` exactly as given, in this
// program's environment and current folder. Standard input is the null
// device; standard output and standard error share one pipe, which is read
// to its end. Returns once the child has ended and its output is complete.
// A failed start is a "fork/exec" error for the application.
Result<ProcessOutcome> runCapturingOutput(const std::string& application,
                                          const std::string& commandLine);

// Starts `application` with `commandLine` exactly as given and does not wait
// for it. Its standard handles are the null device.
Status startDetached(const std::string& application, const std::string& commandLine);
