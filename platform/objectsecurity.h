#pragma once

#include <windows.h>

#include "common/error.h"
#include "platform/unique.h"

// Thin wrappers of advapi32's security calls for kernel objects, which are
// loaded from the system folder. An error's code is the system error code.

inline void freeLocal(void* memory) { LocalFree(memory); }

// A security descriptor that the system allocated (LocalAlloc).
using LocalSecurityDescriptor = Unique<PSECURITY_DESCRIPTOR, &freeLocal>;

// A descriptor whose owner is the Administrators group and that gives access
// to Administrators and SYSTEM only, nobody else.
Result<LocalSecurityDescriptor> administratorsOnlySecurity();

// Whether the kernel object's owner (GetSecurityInfo) is the Administrators
// group or SYSTEM, owners that only an elevated program or the system itself
// can set. The handle needs READ_CONTROL.
Result<bool> ownedByAdministratorsOrSystem(HANDLE object);
