#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/error.h"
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

// What checkProtectedFolder reads as the system gives it, unless a test
// gives it otherwise: whether the security is compared, and how the
// attributes are read.
struct ProtectedFolderChecks {
    bool compareSecurity = systemKeepsSecurityAsGiven();
    std::uint32_t (*attributes)(HANDLE file, DWORD& attributes) = attributesByHandle;
};

// Checks, through its handle, that the folder at `path` is the one that
// createProtectedFolder made in the folder whose final path is `parentFinal`:
// a folder, not a reparse point, its security as created (where
// compareSecurity), and its final path that folder's with its name,
// compared without letter case.
Status checkProtectedFolder(HANDLE folder, const std::string& path, const std::string& parentFinal,
                            const ProtectedFolderChecks& checks = {});

// Whether the folder's volume keeps files' security (FILE_PERSISTENT_ACLS);
// FAT and exFAT do not.
bool volumeKeepsSecurity(HANDLE folder);

// The Windows folder's "Temp" (GetSystemWindowsDirectoryW), whose entries
// only their makers, administrators and the system may rename or delete,
// and no part of whose path any user may change.
Result<std::string> windowsTempFolder();

// Deletes what the folder holds, whose path is given in Windows' form:
// files, and folders with what they hold, without following links (a link
// itself is deleted), through paths that Windows takes as they are
// (\\?\), so that names a plain path cannot reach (a trailing dot or
// space) go too. What cannot be deleted, and what lies deeper than the
// deletion goes, is deleted when Windows next starts, what a folder holds
// before the folder; `dealtWith`, a file whose deletion was seen to already
// (null for none), is not listed again. Allocates nothing.
void deleteFolderContents(const wchar_t* folder, const wchar_t* dealtWith);

// RemoveDirectoryW of an empty folder's path in Windows' form: 0 when the
// folder was deleted, else the system error code. Allocates nothing.
std::uint32_t removeFolderW(const wchar_t* path);
