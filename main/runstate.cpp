#include "main/runstate.h"

#include <windows.h>

#include "installer/stagedcopy.h"
#include "installer/stagingfolder.h"
#include "installer/writetemp.h"
#include "main/eventreport.h"
#include "main/runguard.h"
#include "main/unattended.h"

namespace {

// Placed in .bss by name: with -fdata-sections, mingw's GCC gives each
// zero-filled variable a .data section of its own, which would put these
// 200 KiB of zeros into the program's file.
__attribute__((section(".bss"))) FolderDeletion deletionOfRun;

}  // namespace

FolderDeletion& folderDeletionOfRun() { return deletionOfRun; }

StagingFolderClaim& stagingFolderOfRun() {
    static StagingFolderClaim claim;
    return claim;
}

TempFileClaim& stagedCopyOfRun() {
    static TempFileClaim claim;
    return claim;
}

void deleteStagedCopyOfRun() {
    TempFileClaim& copy = stagedCopyOfRun();
    const bool copyDealtWith = copy.created;
    if (copy.created) deleteStagedCopy(copy.path.c_str());
    copy.created = false;
    // After the copy, so that the folder is empty when its turn comes, also
    // at the next restart when the copy is still held.
    deleteStagingFolder(stagingFolderOfRun(), folderDeletionOfRun(), copyDealtWith ? copy.path.c_str() : nullptr);
}

void abandonRun() {
    deleteStagedCopyOfRun();
    releaseRunGuard();
    // Without it, an agent that ran the program would see only the exit code.
    if (unattendedRun()) reportOutOfMemoryEvent();
    ExitProcess(1);
}
