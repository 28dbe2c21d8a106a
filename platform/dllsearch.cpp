#include "platform/dllsearch.h"

#include <windows.h>

void limitDllSearchToSystemFolder() {
    // Windows 7 has SetDefaultDllDirectories only with its update KB2533623.
    const auto setDefaultDllDirectories = reinterpret_cast<decltype(&::SetDefaultDllDirectories)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories != nullptr && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    SetDllDirectoryW(L"");
}
