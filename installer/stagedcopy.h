#pragma once

#include <span>
#include <string>

#include "common/error.h"
#include "platform/handle.h"

// Opens the staged copy so that no other process can write, rename or delete
// it while the handle is held, and checks that it still holds exactly
// `expected`: it is about to run with administrator rights. A program that
// has the copy open without sharing (a virus scanner that looks at the file
// just written) is waited for, about two seconds, as for a deletion.
Result<UniqueHandle> holdStagedCopy(const std::string& path, std::span<const unsigned char> expected);

// Deletes the staged copy, whose path is given in Windows' form. Right after
// an installer has ended, virus scanners and the system's compatibility
// assistant often hold its file for a moment: a deletion refused for that
// (a sharing violation, or access denied) is tried again for about two
// seconds, in growing steps; a copy still held then is deleted at once with
// POSIX semantics where the system and its holder allow it, else when Windows
// next starts, so that one kept open for good is not left for ever. Any
// other failure is ignored. Allocates nothing, so it serves when memory has
// run out.
void deleteStagedCopy(const wchar_t* path);
