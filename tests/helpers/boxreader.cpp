// Waits for the setup program's error box, writes its body text (UTF-8) to a
// file and presses OK.
//   boxreader.exe <process id of the setup program> <output file>
//     ends with 0 when it read a box, 1 when the process ended without one,
//     2 on bad arguments or a time-out;
//   boxreader.exe --run <setup program> <output file>
//     starts the program itself, waits for it, and ends with its exit code.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr const wchar_t* kTitle = L"ZEK Firmware Update Tool 2.2.1 Setup";
constexpr int kBodyControlId = 0xFFFF;
constexpr DWORD kGiveUpAfterMs = 300000;

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK matchBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t title[128];
    if (owner == search->processId && GetWindowTextW(window, title, 128) > 0 &&
        std::wstring(title) == kTitle) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Converted by the system, not by the program's own conversion under test.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring bodyOf(HWND box) {
    const HWND body = GetDlgItem(box, kBodyControlId);
    if (body == nullptr) return {};
    const int length = GetWindowTextLengthW(body);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(body, text.data(), length + 1)));
    return text;
}

// 0 when a box was read, 1 when the process ended without one, 2 on a time-out.
int readBox(DWORD processId, const wchar_t* outputFile) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    const std::unique_ptr<void, decltype(&CloseHandle)> closeProcess(process, &CloseHandle);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kGiveUpAfterMs) {
        Search search{processId, nullptr};
        EnumWindows(matchBox, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            Sleep(100);  // let the box finish filling in its controls
            const std::string body = utf8(bodyOf(search.found));
            const HANDLE out = CreateFileW(outputFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            WriteFile(out, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
            CloseHandle(out);
            PostMessageW(search.found, WM_COMMAND, IDOK, 0);
            return 0;
        }
        if (process == nullptr || WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return 1;
        Sleep(50);
    }
    return 2;
}

int runAndRead(const wchar_t* program, const wchar_t* outputFile) {
    std::wstring commandLine = std::wstring(L"\"") + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return 2;
    }
    readBox(started.dwProcessId, outputFile);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD exitCode = 2;
    GetExitCodeProcess(started.hProcess, &exitCode);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<int>(exitCode);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--run") return runAndRead(argv[2], argv[3]);
    if (argc != 3) return 2;
    return readBox(static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)), argv[2]);
}
