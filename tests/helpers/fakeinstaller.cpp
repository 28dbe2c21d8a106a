// A stand-in for the inner installer that the end-to-end tests embed instead
// of a real one. What it does is set by ZEK_FAKE_INSTALLER:
//   exit:N         end with exit code N, writing nothing
//   probe:FILE     try to change its own staged file the way another process
//                  could, write the outcomes and its command line to FILE and
//                  a copy of the staged file to FILE.copy, then end with
//                  exit code 0
#include <windows.h>

#include <cstdlib>
#include <string>

#include "common/text.h"

namespace {

// The error code of each attempt, 0 when the attempt succeeded.
std::string probeOwnFile() {
    wchar_t self[MAX_PATH];
    const std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));

    std::string report;
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    report += "open-for-writing=" + std::to_string(writer == INVALID_HANDLE_VALUE ? GetLastError() : 0) + "\n";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

    const std::wstring moved = path + L".moved";
    const BOOL renamed = MoveFileW(path.c_str(), moved.c_str());
    report += "rename=" + std::to_string(renamed ? 0 : GetLastError()) + "\n";
    if (renamed) MoveFileW(moved.c_str(), path.c_str());

    const BOOL deleted = DeleteFileW(path.c_str());
    report += "delete=" + std::to_string(deleted ? 0 : GetLastError()) + "\n";
    report += "path=" + toUtf8(path) + "\n";
    report += "commandline=" + toUtf8(GetCommandLineW()) + "\n";
    return report;
}

}  // namespace

int wmain() {
    wchar_t mode[1024];
    const DWORD length = GetEnvironmentVariableW(L"ZEK_FAKE_INSTALLER", mode, 1024);
    const std::wstring behaviour(mode, length < 1024 ? length : 0);
    if (behaviour.rfind(L"exit:", 0) == 0) return static_cast<int>(std::wcstoul(behaviour.c_str() + 5, nullptr, 10));
    if (behaviour.rfind(L"probe:", 0) == 0) {
        const std::string report = probeOwnFile();
        const std::wstring reportFile = behaviour.substr(6);
        wchar_t self[MAX_PATH];
        const std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
        CopyFileW(path.c_str(), (reportFile + L".copy").c_str(), FALSE);
        const HANDLE out = CreateFileW(reportFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(out, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
        CloseHandle(out);
        return 0;
    }
    return 99;
}
