// Starts a program on a given window station and desktop, as a management
// agent that runs it as SYSTEM does, or a packaging tool on a desktop of its
// own, and waits for it.
//   stationrun.exe [--create-desktop] <station\desktop> <milliseconds> <program>
//     "Service-0x0-3e7$\Default" is a window station of its own, named as
//     SYSTEM's in session 0 (not interactive); "WinSta0\Default" is the
//     interactive one. With --create-desktop, the desktop is made first
//     (CreateDesktopW) on this program's window station, which is then the
//     one named, and kept until the program has ended: a desktop that no one
//     sees. The program gets its quoted path as its command line and this
//     program's environment. Ends with the program's exit code; when the
//     program has not ended within the given time, ends it and exits with
//     124; with 125 when it cannot be started or the arguments are wrong.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

constexpr int kTimedOut = 124;
constexpr int kNotStarted = 125;

int runOnDesktop(const wchar_t* desktop, DWORD milliseconds, const wchar_t* program) {
    std::wstring commandLine = std::wstring(L"\"") + program + L"\"";
    std::wstring desktopName = desktop;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.lpDesktop = desktopName.data();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return kNotStarted;
    }
    CloseHandle(started.hThread);
    DWORD exitCode = kTimedOut;
    if (WaitForSingleObject(started.hProcess, milliseconds) == WAIT_OBJECT_0) {
        GetExitCodeProcess(started.hProcess, &exitCode);
    } else {
        TerminateProcess(started.hProcess, kTimedOut);
        WaitForSingleObject(started.hProcess, INFINITE);
    }
    CloseHandle(started.hProcess);
    return static_cast<int>(exitCode);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool createDesktop = argc == 5 && std::wstring(argv[1]) == L"--create-desktop";
    if (argc != 4 && !createDesktop) return kNotStarted;
    wchar_t** arguments = argv + (createDesktop ? 2 : 1);
    wchar_t* end = nullptr;
    const unsigned long milliseconds = std::wcstoul(arguments[1], &end, 10);
    if (end == arguments[1] || *end != L'\0') return kNotStarted;
    HDESK created = nullptr;
    if (createDesktop) {
        const wchar_t* name = std::wcschr(arguments[0], L'\\');
        if (name == nullptr) return kNotStarted;
        created = CreateDesktopW(name + 1, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        if (created == nullptr) return kNotStarted;
    }
    const int exitCode = runOnDesktop(arguments[0], static_cast<DWORD>(milliseconds), arguments[2]);
    if (created != nullptr) CloseDesktop(created);
    return exitCode;
}
