#pragma once

#include <windows.h>

#include "platform/unique.h"

inline BOOL freeLibrary(HMODULE module) { return FreeLibrary(module); }

// A DLL loaded from the Windows system folder only, never from the program's
// folder or the search path; freed when it goes out of scope.
class SystemLibrary {
public:
    explicit SystemLibrary(const wchar_t* fileName);

    // Null when the library or the function is missing.
    template <typename Function>
    Function function(const char* name) const {
        if (!module_.valid()) return nullptr;
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name)));
    }

private:
    Unique<HMODULE, &freeLibrary> module_;
};
