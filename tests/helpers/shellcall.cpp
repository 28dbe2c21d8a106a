// Makes one call of the desktop's shell objects, which Wine's desktop process
// serves on a thread of its own, and ends: exit code 0 when the call was
// answered.
#include <windows.h>
#include <exdisp.h>

int wmain() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    IShellWindows* windows = nullptr;
    long count = -1;
    if (CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                         reinterpret_cast<void**>(&windows)) == S_OK &&
        windows != nullptr) {
        windows->get_Count(&count);
        windows->Release();
    }
    CoUninitialize();
    return count >= 0 ? 0 : 1;
}
