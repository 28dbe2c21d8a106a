#pragma once

#include <string>

#include "common/error.h"
#include "installer/freshname.h"
#include "platform/files.h"
#include "platform/folderdeletion.h"
#include "platform/handle.h"
#include "platform/protectedfolder.h"

// The run's claim on its staging folder: its name from the moment it
// exists (its final path once it is checked), and the handle that keeps it
// in place while the run uses it.
struct StagingFolderClaim {
    TempFileClaim name;
    UniqueHandle held;
};

// Where the run stages, whatever TMP and TEMP say: the user's own temporary
// folder, and every way to it, the user's unelevated programs may change
// while the run uses it, and there they may rename or delete what the run
// made. A run as SYSTEM (`runAsSystem`) stages in the Windows folder's
// SystemTemp when `isFolder` finds it there, which only SYSTEM may enter;
// every other run, and SYSTEM's where it is missing, in the Windows folder's
// Temp, whose entries only their makers, administrators and the system may
// rename or delete.
Result<std::string> stagingParentFolder(bool runAsSystem, bool (*isFolder)(const std::string& path) = folderExists);

// Creates a new folder of the run's own, "zek22_" and a random number, in
// `parent`. Only SYSTEM and Administrators may change the new folder or what
// it holds. Holds it open, so that nobody can rename, delete or replace it,
// or rename a folder on its path, while the run uses it, and checks through
// `checks` that what it holds is the folder it created, before anything is
// written into it. Gives the folder's final path in its form with a drive
// letter, which holds no link and which nothing can move while the folder is
// held: everything of the run that lies in the folder is reached by it. A
// parent that is missing, cannot be opened, lies on a volume that keeps no
// security or on a remote volume, or whose final path has no drive letter is
// an "open" error for its path at once; a folder that cannot be created or
// checked is one for the folder's path; an existing name is the next
// attempt, 10,000 at most.
Result<std::string> createStagingFolder(const std::string& parent, StagingFolderClaim& claim,
                                        const NumberSource& nextNumber = randomNumber,
                                        const ProtectedFolderChecks& checks = {});

// Deletes what the staging folder still holds, then the folder; what cannot
// be deleted is deleted when Windows next starts, the folder after what it
// holds. `stagedCopy`, whose deletion has been seen to already (null for
// none), is not listed for the restart again. Allocates nothing.
void deleteStagingFolder(StagingFolderClaim& claim, FolderDeletion& deletion, const wchar_t* stagedCopy = nullptr);

// Deletes, with `deletion`, what earlier runs left beside the run's own
// staging folder `own`: a run ended while its installer ran (a killed setup,
// a power cut) leaves its folder and staged copy. Only folders named
// "zek22_" and digits directly in the same folder, that no other run holds,
// whose owner and access list read back as the own folder's do, and that
// lie there themselves (no link); anything else is left alone. Never fails.
void sweepEarlierStagingFolders(const StagingFolderClaim& own, FolderDeletion& deletion);
