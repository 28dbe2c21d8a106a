// Keeps a window of its own open, so that Wine's desktop process, which
// serves the desktop's shell objects, stays up while the tests need it.
//   windowholder.exe <ready file>
// Once the desktop's shell window answers, writes the ready file; then runs
// until its prefix's wineserver ends it.
#include <windows.h>
#include <exdisp.h>
#include <shlobj.h>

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const HWND window = CreateWindowExW(0, L"STATIC", L"ZEK test desktop holder", WS_OVERLAPPEDWINDOW,
                                        0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;

    const DWORD start = GetTickCount();
    while (!desktopShellAnswers()) {
        if (GetTickCount() - start > kGiveUpAfterMs) return 1;
        Sleep(100);
    }
    CoUninitialize();
    const HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
