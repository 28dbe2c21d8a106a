#include "platform/systemlibrary.h"

#include <cwchar>

SystemLibrary::SystemLibrary(const wchar_t* fileName) {
    // In room of its own, not allocated: the event log's calls are loaded
    // also when memory has run out.
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    const std::size_t nameLength = std::wcslen(fileName);
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) return;
    path[length] = L'\\';
    std::wmemcpy(path + length + 1, fileName, nameLength + 1);
    // The library's own imports are then looked up from the system folder too.
    module_.reset(LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}
