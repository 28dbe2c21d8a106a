#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/error.h"
#include "platform/handle.h"

// Thin wrappers of the Windows file calls. Paths are UTF-8; errors carry the
// operation word, the path and the system text. Every open refuses what is
// not a disk file ("is not a disk file") and lets a named pipe in the file's
// place only identify the program, never act as it.

// The path in the UTF-16 form Windows takes; empty for a path holding a NUL.
std::optional<std::wstring> windowsPath(const std::string& path);

// Creates a new file, failing if the name exists: read and write access,
// shared with others for reading only, not inherited by child processes.
// The error's code is the system error code.
Result<UniqueHandle> createNewFile(const std::string& path);

// Opens an existing file for reading while others may only read it: nobody
// can write, rename or delete it while the handle is held.
Result<UniqueHandle> openReadOnlyLocked(const std::string& path);

enum class FileAccess { read, readWrite };

// Opens an existing file, shared for reading and writing, not inherited. A
// link (a reparse point) in the file's place is opened itself, not followed;
// Wine follows a Unix symbolic link all the same.
Result<UniqueHandle> openExistingNoFollow(const std::string& path, FileAccess access);

// Creates a new file for reading, writing and deleting, shared for reading
// and writing, not inherited; fails when the name exists, also as a link,
// whose target it never creates.
Result<UniqueHandle> createNewNoFollow(const std::string& path);

// Whether a file's attributes and reparse tag make it a link to another name
// (a symbolic link, a junction: a name surrogate). A compressed, deduplicated
// or cloud-placeholder file is a reparse point too, but an ordinary file.
bool isNameSurrogate(DWORD attributes, DWORD reparseTag);

struct LinkInformation {
    bool nameSurrogate = false;  // a symbolic link, a junction (isNameSurrogate)
    DWORD names = 0;             // hard links: the names the file has in its volume
};

// What the handle's file is as to links; an "open" error when the system
// cannot tell.
Result<LinkInformation> linkInformation(HANDLE file, const std::string& path);

// Deletes the file that the program has just created through `file`: through
// the handle where the system lets it (which deletes that file whatever its
// name now leads to), else by its name once the handle is closed. Closes the
// handle; false when the file could not be deleted.
bool deleteCreatedFile(UniqueHandle& file, const std::string& path);

// The path of the file that the handle reached, links on its way resolved,
// in the system's own form (\Device\HarddiskVolume1\...), which every file
// has, also on a volume without a drive letter, else without its volume;
// an "open" error when the system cannot tell.
Result<std::string> finalPathName(HANDLE file, const std::string& path);

// The path of the file that the handle reached, in the form with a drive
// where it has one (VOLUME_NAME_DOS, which begins with \\?\); links on its
// way resolved. An "open" error for `path` when the system cannot tell.
Result<std::string> dosFinalPathName(HANDLE file, const std::string& path);

// Cuts the file to zero length, the last step of opening it to be written
// anew; an "open" error when that fails.
Status truncateFile(HANDLE file, const std::string& path);

Status writeAll(HANDLE file, std::span<const unsigned char> bytes, const std::string& path);

// Whether the file behind `file`, read from its start, holds exactly `bytes`.
Result<bool> hasContents(HANDLE file, std::span<const unsigned char> bytes, const std::string& path);

// Closes the file; a "close" error when that fails.
Status closeFile(UniqueHandle& file, const std::string& path);

// DeleteFileW of a path already in Windows' form: 0 when the file was
// deleted, else the system error code. Allocates nothing.
std::uint32_t deleteFileW(const wchar_t* path);

// Deletes the file at a path in Windows' form through a handle, with POSIX
// semantics (FileDispositionInfoEx), read-only or not: its name goes at
// once, also while another program that lets others delete it still has it
// open. 0 when it was deleted, else the system error code; Windows before
// 10 1709, volumes other than NTFS and Wine do not support it. A link is
// deleted itself. Allocates nothing.
std::uint32_t deleteFileAtOnceW(const wchar_t* path);

// MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT of a path in Windows' form:
// the system deletes the file when it next starts. 0 when the deletion was
// recorded, else the system error code. Allocates nothing.
std::uint32_t deleteFileAtRestart(const wchar_t* path);

// Sleep: waits that many milliseconds.
void pauseFor(std::uint32_t milliseconds);

// Whether a folder exists at the path, following links.
bool folderExists(const std::string& path);

// Whether something exists at the path, following a symbolic link to its target.
bool pathExists(const std::string& path);
