// The window holder keeps Wine's desktop process up for the whole suite, also
// after a thread of that process has ended while no other program was on the
// desktop: Wine's server then closes a desktop whose only other user has a
// single thread on it. This program itself stays off the desktop while it
// waits (it shows no window and makes no call of the window manager), as a
// test program that only reads the registry does.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <string>

#include "common/text.h"
#include "support/processes.h"

namespace {

DWORD desktopProcessId() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    DWORD id = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && id == 0; more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, L"explorer.exe") == 0) id = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return id;
}

int threadCount(DWORD process) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

// Runs the shell call helper to its end and gives its exit code.
DWORD runShellCall() {
    const char* path = std::getenv("ZEK_SHELL_CALL");
    if (path == nullptr) return 0xFFFFFFFF;
    std::wstring commandLine = L"\"" + toUtf16(path).value_or(L"") + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return 0xFFFFFFFF;
    }
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(WindowHolder, KeepsTheDesktopProcessUpAfterOneOfItsThreadsEnded) {
    const DWORD desktop = desktopProcessId();
    ASSERT_NE(desktop, 0u) << "Wine's desktop process is not running; running:\n" << runningProcesses();
    ASSERT_EQ(runShellCall(), 0u) << "the desktop's shell objects did not answer";

    // The thread that served the call ends some seconds later; the server
    // would close the desktop a second after that.
    const int afterCall = threadCount(desktop);
    const DWORD start = GetTickCount();
    while (threadCount(desktop) >= afterCall && GetTickCount() - start < 30000) Sleep(100);
    ASSERT_LT(threadCount(desktop), afterCall) << "no thread of the desktop process ended within 30 s";
    Sleep(2000);
    EXPECT_EQ(desktopProcessId(), desktop) << "Wine's desktop process has ended; running:\n" << runningProcesses();
}

}  // namespace
