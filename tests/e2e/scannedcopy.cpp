// Linked into a copy of the setup program in place of the accessor of the
// embedded installer, to stand in for a virus scanner that opens a program
// file as soon as it has been written and keeps others out while it looks
// at it. The run asks for the installer's bytes twice: to write the staged
// copy, and to check it once written. At the second call, every staged copy
// in the Windows folder's Temp is opened without sharing and kept open for
// ZEK_SCANNED_COPY_MS milliseconds (3000 when unset).
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "installer/innerinstaller.h"

// Defined by the assembly file that the build generates around the installer.
extern "C" const unsigned char innerInstallerBytes[];
extern "C" const std::uint32_t innerInstallerSize;

namespace {

struct Scan {
    DWORD milliseconds = 3000;
    std::vector<HANDLE> held;
};

DWORD WINAPI endScan(void* started) {
    const auto* scan = static_cast<Scan*>(started);
    Sleep(scan->milliseconds);
    for (const HANDLE file : scan->held) CloseHandle(file);
    delete scan;
    return 0;
}

// The names in `folder` (ending in a backslash) that match `pattern`, with
// the attribute FILE_ATTRIBUTE_DIRECTORY set or not as `folders` says.
std::vector<std::wstring> namesIn(const std::wstring& folder, const wchar_t* pattern, bool folders) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void scanStagedCopies() {
    auto* scan = new Scan;
    wchar_t milliseconds[16];
    const DWORD length = GetEnvironmentVariableW(L"ZEK_SCANNED_COPY_MS", milliseconds, 16);
    if (length > 0 && length < 16) scan->milliseconds = std::wcstoul(milliseconds, nullptr, 10);
    wchar_t windows[MAX_PATH];
    const UINT windowsLength = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring temp = std::wstring(windows, windowsLength < MAX_PATH ? windowsLength : 0) + L"\\Temp\\";
    for (const std::wstring& folder : namesIn(temp, L"zek22_*", true)) {
        const std::wstring folderPath = temp + folder + L"\\";
        for (const std::wstring& copy : namesIn(folderPath, L"zek22_inner_*.exe", false)) {
            const HANDLE file =
                CreateFileW((folderPath + copy).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) scan->held.push_back(file);
        }
    }
    const HANDLE ender = CreateThread(nullptr, 0, endScan, scan, 0, nullptr);
    if (ender != nullptr) CloseHandle(ender);
}

}  // namespace

std::span<const unsigned char> innerInstaller() {
    static int calls = 0;
    if (++calls == 2) scanStagedCopies();
    return {innerInstallerBytes, innerInstallerSize};
}
