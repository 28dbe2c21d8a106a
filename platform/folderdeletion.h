#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/handle.h"

// The clean-up of a folder that the program made, and of what an installer
// left in it: files, and folders with what they hold, deleted without
// following links (a link itself is deleted), through paths that Windows
// takes as they are (\\?\), so that names a plain path cannot reach (a
// trailing dot or space) go too. What cannot be deleted now is deleted when
// Windows next starts, what a folder holds before the folder; a link never
// is, since the system would then follow what it names. It allocates
// nothing, so that it serves when memory has run out: its buffers are made
// with the object, before the run begins.

// The longest path Windows takes, with its NUL.
constexpr std::size_t kLongestDeletionPath = 32768;
// How deep the deletion goes into folders inside folders: what an installer
// unpacks lies one or two levels down. A folder at this depth is listed for
// the next start as it is.
constexpr int kDeepestDeletedFolder = 16;

// A search of a folder's entries, which FindClose ends (it is no kernel
// handle).
using FolderSearch = Unique<HANDLE, &FindClose, &isOpenHandle>;

// The state of one deletion: the path being worked on, to which the names
// inside are added and taken off again; the final path of the folder being
// emptied, which grows alike; the final path of an entry inside it; the
// entry just found; and one search for each folder on the way down. Placed
// where it lives for the whole run (about 200 KiB).
struct FolderDeletion {
    struct Level {
        FolderSearch search;
        std::size_t length = 0;       // of the folder's path in `path`
        std::size_t finalLength = 0;  // of its final path in `finalPath`, 0 when unknown
    };

    wchar_t path[kLongestDeletionPath];
    wchar_t finalPath[kLongestDeletionPath];
    wchar_t reached[kLongestDeletionPath];
    std::size_t reachedLength = 0;
    WIN32_FIND_DATAW entry;
    Level levels[kDeepestDeletedFolder];
    // The "\\?\" put before a drive's path in `path`: its length.
    std::size_t prefix = 0;
    // A file whose deletion was seen to already (null for none), which is
    // not listed for the next start again; without the prefix.
    const wchar_t* dealtWith = nullptr;
};

// Deletes what the folder, whose path is given in Windows' form, holds, as
// said above. The folder itself stays.
void deleteFolderContents(FolderDeletion& deletion, const wchar_t* folder, const wchar_t* dealtWith = nullptr);

// Deletes the folder once deleteFolderContents has emptied it and the
// program's handles to it are closed; one that is not empty (what it holds
// goes at the next start) is deleted at the next start after what it holds.
// Allocates nothing.
void deleteEmptiedFolder(const wchar_t* folder);
