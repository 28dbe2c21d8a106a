#include "main/runstate.h"

#include <windows.h>

#include "installer/stagedcopy.h"
#include "installer/writetemp.h"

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
    ExitProcess(1);
}
