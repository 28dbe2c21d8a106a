#pragma once

#include <windows.h>

#include "platform/unique.h"

inline bool isOpenHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

inline BOOL closeHandle(HANDLE handle) { return CloseHandle(handle); }

// Owns a kernel handle and closes it when it goes out of scope; reset()
// gives false when closing failed. Both null and INVALID_HANDLE_VALUE hold
// nothing.
using UniqueHandle = Unique<HANDLE, &closeHandle, &isOpenHandle>;
