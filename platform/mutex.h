#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/handle.h"
#include "platform/unique.h"

inline BOOL releaseAndCloseMutex(HANDLE mutex) {
    ReleaseMutex(mutex);
    return CloseHandle(mutex);
}

// Owns a mutex that this thread holds: releases it and closes its handle.
using HeldMutex = Unique<HANDLE, &releaseAndCloseMutex, &isOpenHandle>;

// Opens or creates the named mutex (CreateMutexW, not inherited) and waits
// up to `milliseconds` to hold it. A mutex whose holder ended without
// releasing it counts as free. Holds nothing when the mutex can be neither
// made nor opened, or when the time ran out.
HeldMutex holdNamedMutex(const wchar_t* name, std::uint32_t milliseconds);
