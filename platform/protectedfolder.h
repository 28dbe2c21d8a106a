#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/objectsecurity.h"

// Folders of the program's own inside a folder that others can write (the
// temporary folder): owned by Administrators, with access for SYSTEM and
// Administrators only, which everything created inside inherits, so that
// nobody else can plant a file beside what the program runs from there.
// Paths are UTF-8; errors are "open" errors for the path with the system
// text, their code the system error code.

// The security such a folder is created with: owner Administrators and a
// protected DACL (nothing inherited from the folder above) with full access
// for SYSTEM and for Administrators, inherited by files and folders inside.
Result<LocalSecurityDescriptor> protectedFolderSecurity();

// Whether a folder's security, as read back from it, is what
// protectedFolderSecurity gives: owner Administrators, the DACL protected,
// and just its two entries.
bool isProtectedFolderSecurity(PSECURITY_DESCRIPTOR descriptor);

// Creates the folder with protectedFolderSecurity; fails when the name
// exists. Allocates nothing once the folder exists.
Status createProtectedFolder(const std::string& path);

// Opens an existing folder so that nobody can rename, delete or replace it
// while the handle is held (others may read it and write inside it); a link
// in its place is opened itself, not followed.
Result<UniqueHandle> openFolderToHold(const std::string& path);

// Whether the folder (a link in its place itself) can be opened to be
// deleted now: not while another program holds it open without letting
// others delete it (as a run holds its staging folder), nor where the
// program may not delete it. Holds nothing.
bool folderOpensForDeletion(const std::string& path);

// The owner and DACL of the folder behind the handle as SDDL text, as it
// reads back; empty when it cannot be read.
std::wstring folderSecurityText(HANDLE folder);

// Opens an existing folder to read what it is (its final path, its volume),
// following links.
Result<UniqueHandle> openFolderToRead(const std::string& path);

// Whether the system keeps a folder's security descriptor as it was given.
// Wine does not: it turns the DACL into the folder's Unix mode bits, which
// then keep others out, and reads its own user back as the owner, so that
// the security read back cannot be compared there.
bool systemKeepsSecurityAsGiven();

// The attributes of the file behind a handle, its own when it is a link
// (FileAttributeTagInfo): 0 when read, else the system error code.
std::uint32_t attributesByHandle(HANDLE file, DWORD& attributes);

// Whether the folder's volume keeps files' security (FILE_PERSISTENT_ACLS);
// FAT and exFAT do not.
bool volumeKeepsSecurity(HANDLE folder);

// Whether the folder lies on a remote volume (a share, a redirected drive):
// GetFileInformationByHandleEx gives its FileRemoteProtocolInfo. Checks of
// such a folder see only what its server says.
bool isOnRemoteVolume(HANDLE folder);

// dosFinalPathName's path as a plain path on a drive letter (the \\?\ taken
// off when a drive letter follows); none for a share (\\?\UNC\) or a volume
// without a drive letter (\\?\Volume{...}\).
std::optional<std::string> driveLetterPath(const std::string& dosFinalPath);

// What the checks of a folder read as the system gives it, unless a test
// gives it otherwise: whether the security is compared, how the attributes
// are read, whether the volume keeps security, whether it is remote, and
// the final path in its form with a drive.
struct ProtectedFolderChecks {
    bool compareSecurity = systemKeepsSecurityAsGiven();
    std::uint32_t (*attributes)(HANDLE file, DWORD& attributes) = attributesByHandle;
    bool (*keepsSecurity)(HANDLE folder) = volumeKeepsSecurity;
    bool (*remote)(HANDLE folder) = isOnRemoteVolume;
    Result<std::string> (*dosFinalPath)(HANDLE file, const std::string& path) = dosFinalPathName;
};

// Checks, through its handle, that the folder at `path` is the one that
// createProtectedFolder made in the folder whose final path is `parentFinal`:
// a folder, not a reparse point, its security as created (where
// compareSecurity; one that reads back otherwise fails with "its security is
// not as the program made it"), and its final path that folder's with its
// name, compared without letter case.
Status checkProtectedFolder(HANDLE folder, const std::string& path, const std::string& parentFinal,
                            const ProtectedFolderChecks& checks = {});

// What a folder search found: an entry's name and attributes.
struct FoundEntry {
    std::string name;
    DWORD attributes = 0;
};

// The entries of a folder that `pattern` (a folder's path, a backslash and
// a name with wildcards) matches (FindFirstFileExW); none when the folder
// cannot be listed.
std::vector<FoundEntry> matchingEntries(const std::string& pattern);

// The Windows folder's entry `name` (GetSystemWindowsDirectoryW and name).
Result<std::string> windowsFolderEntry(const char* name);

// The Windows folder's "Temp" (GetSystemWindowsDirectoryW), whose entries
// only their makers, administrators and the system may rename or delete,
// and no part of whose path any user may change.
Result<std::string> windowsTempFolder();
