#pragma once

#include <windows.h>

// A DLL loaded from the Windows system folder only, never from the program's
// folder or the search path; freed when it goes out of scope.
class SystemLibrary {
public:
    explicit SystemLibrary(const wchar_t* fileName);
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;
    ~SystemLibrary();

    // Null when the library or the function is missing.
    template <typename Function>
    Function function(const char* name) const {
        if (module_ == nullptr) return nullptr;
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_ = nullptr;
};
