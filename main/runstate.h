#pragma once

struct TempFileClaim;       // installer/freshname.h
struct StagingFolderClaim;  // installer/stagingfolder.h
struct FolderDeletion;      // platform/folderdeletion.h

// The run's claim on its staging folder, which staging fills in: from the
// moment the folder exists until the process ends, the run owns it.
StagingFolderClaim& stagingFolderOfRun();

// The run's claim on its staged copy, in the staging folder, which staging
// fills in: from the moment the copy exists until the process ends, the run
// owns it.
TempFileClaim& stagedCopyOfRun();

// The state of the run's deletions, made with the program, before the run
// can run out of memory: the clean-up of the staging folder and the sweep of
// what earlier runs left use it.
FolderDeletion& folderDeletionOfRun();

// Deletes what staging has created of the run: the staged copy (see
// deleteStagedCopy), then what the installer left in the staging folder,
// then the folder. Allocates nothing; once done, there is nothing left to
// delete.
void deleteStagedCopyOfRun();

// Ends a run that cannot go on and has no text to show: the staged copy
// deleted, the one-run guard given back, in an unattended run an error event
// that says that memory ran out, exit code 1. For what nothing else in the
// program handles, a C++ exception (in practice, memory has run out), where
// forming a message would need memory too.
[[noreturn]] void abandonRun();
