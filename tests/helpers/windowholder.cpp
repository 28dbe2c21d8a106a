// Keeps a window of its own open, so that Wine's desktop process, which
// serves the desktop's shell objects, stays up while the tests need it. The
// window is the desktop's shell window (SetShellWindow), which Wine's desktop
// process does not set and Windows' shell does: the setup program reads the
// desktop's user from the process that owns it.
//   windowholder.exe [--window-only] <ready file>
// Once the desktop's shell window answers (with --window-only: once the
// desktop process runs), writes the ready file; then runs until its prefix's
// wineserver ends it.
//
// Wine's server closes a desktop one second after a thread leaves it when the
// threads still on it are as many as the desktop process's running threads,
// the leaving one still counted among those: it takes them all for the
// desktop process's own. Every thread of a program on the desktop is on it,
// so with a single thread of ours, the end of any thread of the desktop
// process (the one that served a call of the desktop's shell objects ends a
// few seconds after it) closes the desktop, and the desktop process with it,
// whenever no other program is on the desktop (later programs then get a
// new desktop, which the holder is not on). With two threads of ours the
// counts never match.
#include <windows.h>
#include <exdisp.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <string>

namespace {

constexpr DWORD kGiveUpAfterMs = 60000;

bool desktopShellAnswers() {
    IShellWindows* windows = nullptr;
    if (CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                         reinterpret_cast<void**>(&windows)) != S_OK ||
        windows == nullptr) {
        return false;
    }
    VARIANT location;
    VariantInit(&location);
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT root;
    VariantInit(&root);
    long window = 0;
    IDispatch* desktop = nullptr;
    const HRESULT found = windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window,
                                                SWFO_NEEDDISPATCH, &desktop);
    if (desktop != nullptr) desktop->Release();
    windows->Release();
    return found == S_OK && desktop != nullptr;
}

// Stays on the desktop for good (its message queue makes sure it is there),
// once there setting the event it is given.
DWORD WINAPI stayOnDesktop(void* onDesktop) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(static_cast<HANDLE>(onDesktop));
    Sleep(INFINITE);
    return 0;
}

bool desktopProcessRuns() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        found = lstrcmpiW(entry.szExeFile, L"explorer.exe") == 0;
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool windowOnly = argc == 3 && std::wstring(argv[1]) == L"--window-only";
    if (argc != (windowOnly ? 3 : 2)) return 2;
    const wchar_t* readyFile = argv[argc - 1];
    const HWND window = CreateWindowExW(0, L"STATIC", L"ZEK test desktop holder", WS_OVERLAPPEDWINDOW,
                                        0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) return 1;
    // Not in the SDK's headers: user32 has it since Windows NT 4.
    using SetShellWindowFunction = BOOL(WINAPI*)(HWND);
    const auto setShellWindow = reinterpret_cast<SetShellWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetShellWindow")));
    if (setShellWindow == nullptr || !setShellWindow(window)) return 1;
    const HANDLE onDesktop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE second = CreateThread(nullptr, 0, stayOnDesktop, onDesktop, 0, nullptr);
    if (onDesktop == nullptr || second == nullptr || WaitForSingleObject(onDesktop, kGiveUpAfterMs) != WAIT_OBJECT_0) {
        return 1;
    }
    CloseHandle(second);
    CloseHandle(onDesktop);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;

    const DWORD start = GetTickCount();
    while (windowOnly ? !desktopProcessRuns() : !desktopShellAnswers()) {
        if (GetTickCount() - start > kGiveUpAfterMs) return 1;
        Sleep(100);
    }
    CoUninitialize();
    const HANDLE ready = CreateFileW(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
