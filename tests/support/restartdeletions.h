#pragma once

#include <string>
#include <vector>

// The deletions that Windows is to carry out when it next starts
// (PendingFileRenameOperations under the Session Manager's key: pairs of a
// file's NT path and an empty new name). Paths are UTF-8, in DOS form.

// The paths to be deleted at the next start, in the list's order (the order
// in which Windows deletes them).
std::vector<std::string> deletionsAtRestart();

// Whether the file at `path` is to be deleted at the next start.
bool deletedAtRestart(const std::string& path);

// Takes the deletions of `path` out of the list again, so that a test
// leaves none behind.
void forgetDeletionAtRestart(const std::string& path);
