#include "main/runstate.h"

#include <windows.h>

#include "installer/stagedcopy.h"
#include "installer/writetemp.h"
#include "main/eventreport.h"
#include "main/runguard.h"
#include "main/unattended.h"

TempFileClaim& stagedCopyOfRun() {
    static TempFileClaim claim;
    return claim;
}

void deleteStagedCopyOfRun() {
    const TempFileClaim& claim = stagedCopyOfRun();
    if (claim.created) deleteStagedCopy(claim.path.c_str());
}

void abandonRun() {
    deleteStagedCopyOfRun();
    releaseRunGuard();
    // Without it, an agent that ran the program would see only the exit code.
    if (unattendedRun()) reportOutOfMemoryEvent();
    ExitProcess(1);
}
