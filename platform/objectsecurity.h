#pragma once

#include <windows.h>

#include <string>

#include "common/error.h"
#include "platform/unique.h"

// Thin wrappers of advapi32's security calls for kernel objects and files,
// which are loaded from the system folder. An error's code is the system
// error code.

inline void freeLocal(void* memory) { LocalFree(memory); }

// A security descriptor that the system allocated (LocalAlloc).
using LocalSecurityDescriptor = Unique<PSECURITY_DESCRIPTOR, &freeLocal>;

// The descriptor that an SDDL text describes.
Result<LocalSecurityDescriptor> securityFromSddl(const wchar_t* sddl);

// The owner and the DACL of a descriptor as SDDL text ("O:BAD:P(A;;FA;;;SY)"),
// empty when it cannot be written so.
std::wstring ownerAndDaclSddl(PSECURITY_DESCRIPTOR descriptor);

// The owner and the DACL of the file or folder behind the handle, which
// needs READ_CONTROL.
Result<LocalSecurityDescriptor> fileOwnerAndDacl(HANDLE file);

// A descriptor whose owner is the Administrators group and that gives access
// to Administrators and SYSTEM only, nobody else.
Result<LocalSecurityDescriptor> administratorsOnlySecurity();

// Whether the kernel object's owner (GetSecurityInfo) is the Administrators
// group or SYSTEM, owners that only an elevated program or the system itself
// can set. The handle needs READ_CONTROL.
Result<bool> ownedByAdministratorsOrSystem(HANDLE object);
