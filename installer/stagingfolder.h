#pragma once

#include <string>

#include "common/error.h"
#include "installer/freshname.h"
#include "platform/handle.h"
#include "platform/protectedfolder.h"

// The run's claim on its staging folder: its name from the moment it
// exists, and the handle that keeps it in place while the run uses it.
struct StagingFolderClaim {
    TempFileClaim name;
    UniqueHandle held;
};

// Creates a new folder of the run's own, "zek22_" and a random number, in
// the Windows folder's Temp, whatever TMP and TEMP say: the user's own
// temporary folder, and every way to it, the user's unelevated programs may
// change while the run uses it, and there they may rename or delete what
// the run made. Only SYSTEM and Administrators may change the new folder or
// what it holds. Holds it open, so that nobody can rename, delete or replace
// it while the run uses it, and checks through `checks` that what it holds
// is the folder it created, before anything is written into it. Gives the
// folder's path. A Windows Temp that is missing, cannot be opened or lies on
// a volume that keeps no security is an "open" error for its path at once; a
// folder that cannot be created or checked is one for the folder's path; an
// existing name is the next attempt, 10,000 at most.
Result<std::string> createStagingFolder(StagingFolderClaim& claim, const NumberSource& nextNumber = randomNumber,
                                        const ProtectedFolderChecks& checks = {});

// Deletes what the staging folder still holds, then the folder; what cannot
// be deleted is deleted when Windows next starts, the folder after what it
// holds. `stagedCopy`, whose deletion has been seen to already (null for
// none), is not listed for the restart again. Allocates nothing.
void deleteStagingFolder(StagingFolderClaim& claim, const wchar_t* stagedCopy = nullptr);
