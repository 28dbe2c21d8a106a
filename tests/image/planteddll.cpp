// A DLL that another program put beside the setup program, built under the
// name of one that the error box and the completion's COM calls load by name
// (uxtheme.dll). When it is loaded, it appends the loading program's path
// (UTF-8) to the file named by ZEK_PLANTED_DLL_MARKER and ends that process at
// once with kPlantedDllLoaded.
#include <windows.h>

#include "planteddll.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t marker[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ZEK_PLANTED_DLL_MARKER", marker, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        const HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, 0, nullptr);
        wchar_t program[MAX_PATH];
        const DWORD size = GetModuleFileNameW(nullptr, program, MAX_PATH);
        char line[4 * MAX_PATH + 1];
        int bytes = WideCharToMultiByte(CP_UTF8, 0, program, static_cast<int>(size), line, 4 * MAX_PATH,
                                        nullptr, nullptr);
        line[bytes++] = '\n';
        DWORD written = 0;
        WriteFile(file, line, static_cast<DWORD>(bytes), &written, nullptr);
        CloseHandle(file);
    }
    // Whatever the program does next would call into a DLL that has none of
    // the functions it expects.
    TerminateProcess(GetCurrentProcess(), kPlantedDllLoaded);
    return FALSE;
}
