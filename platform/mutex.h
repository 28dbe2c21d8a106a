#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/handle.h"
#include "platform/unique.h"

inline BOOL releaseMutex(HANDLE mutex) { return ReleaseMutex(mutex); }

// Holding a mutex, which this thread acquired: releases it, and leaves its
// handle to the handle's own owner.
using HeldMutex = Unique<HANDLE, &releaseMutex, &isOpenHandle>;

// How a wait for a named mutex ended.
enum class MutexWait {
    acquired,      // it was free, or became free within the wait
    holderEnded,   // its holder ended without releasing it: free now (abandoned)
    timedOut,      // another held it for all of the wait
    foreignOwner,  // not waited for: its owner is neither Administrators nor SYSTEM
    unavailable,   // not waited for: the name could not be made or opened, its
                   // owner not read, or the wait failed
};

// The outcome of a wait, and the mutex while it is held. The handle comes
// first, so that the mutex is released before its handle is closed.
struct MutexTurn {
    MutexWait outcome = MutexWait::unavailable;
    std::uint32_t error = 0;  // the system error code behind `unavailable`
    UniqueHandle mutex;
    HeldMutex held;
};

// Opens the named mutex, or creates it with Administrators as its owner and
// access for Administrators and SYSTEM only, and waits up to `milliseconds`
// to hold it. A mutex that anyone else may own (a standard user's program can
// create the name first) is not waited for.
MutexTurn waitForNamedMutex(const wchar_t* name, std::uint32_t milliseconds);
