#pragma once

#include <windows.h>
#include <oaidl.h>

#include "common/error.h"
#include "platform/com.h"

// The object registered as "Shell.Application", created in this process,
// and its IDispatch. Released dispatch first.
struct ShellApplication {
    ComPtr<IUnknown> object;
    ComPtr<IDispatch> dispatch;
};

// Finds the class from its ProgID, or failing that from the same text read
// as a class string, creates the object and asks it for IDispatch. The error
// is the failing call's; when both lookups fail, that of the second.
Result<ShellApplication> createShellApplication();
