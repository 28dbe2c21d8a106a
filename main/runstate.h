#pragma once

struct TempFileClaim;  // installer/writetemp.h

// The run's claim on its staged copy, which staging fills in: from the
// moment the copy exists until the process ends, the run owns it.
TempFileClaim& stagedCopyOfRun();

// Deletes the run's staged copy, if staging has created one (see
// deleteStagedCopy).
void deleteStagedCopyOfRun();

// Ends a run that cannot go on and has no text to show: the staged copy
// deleted, the one-run guard given back, in an unattended run an error event
// that says that memory ran out, exit code 1. For what nothing else in the
// program handles, a C++ exception (in practice, memory has run out), where
// forming a message would need memory too.
[[noreturn]] void abandonRun();
