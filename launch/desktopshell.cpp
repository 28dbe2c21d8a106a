#include "launch/desktopshell.h"

#include <shlguid.h>
#include <shlobj.h>

#include "platform/comautomation.h"

namespace {

// Any result but S_OK, or no object, ends the way to the desktop's shell.
template <typename Interface>
bool reached(HRESULT result, const ComPtr<Interface>& object) {
    return result == S_OK && object.valid();
}

}  // namespace

std::optional<DesktopShell> desktopShell() {
    DesktopShell shell;
    HRESULT result = createInstance(CLSID_ShellWindows, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                    outInterface(shell.windows));
    if (!reached(result, shell.windows)) return std::nullopt;

    VARIANT location;
    VARIANT root;
    if (!initialiseVariant(location) || !initialiseVariant(root)) return std::nullopt;
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    long window = 0;
    result = shell.windows.get()->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                                               shell.desktop.put());
    if (!reached(result, shell.desktop)) return std::nullopt;

    result = shell.desktop.get()->QueryInterface(IID_IServiceProvider, outInterface(shell.services));
    if (!reached(result, shell.services)) return std::nullopt;

    result = shell.services.get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                                outInterface(shell.browser));
    if (!reached(result, shell.browser)) return std::nullopt;

    result = shell.browser.get()->QueryActiveShellView(shell.view.put());
    if (!reached(result, shell.view)) return std::nullopt;

    result = shell.view.get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, outInterface(shell.background));
    if (!reached(result, shell.background)) return std::nullopt;

    result = shell.background.get()->QueryInterface(IID_IShellFolderViewDual, outInterface(shell.folderView));
    if (!reached(result, shell.folderView)) return std::nullopt;

    result = shell.folderView.get()->get_Application(shell.application.put());
    if (!reached(result, shell.application)) return std::nullopt;
    return shell;
}
