#pragma once

#include <string>

// From here until the process ends, the run owns the staged copy.
void takeStagedCopy(const std::string& path);

// Deletes the run's staged copy, if it has taken one (see deleteStagedCopy).
void deleteStagedCopyOfRun();

// Ends a run that cannot go on and has no text to show: the staged copy
// deleted, exit code 1. For what nothing else in the program handles, a C++
// exception (in practice, memory has run out), where forming a message
// would need memory too.
[[noreturn]] void abandonRun();
