#pragma once

#include <windows.h>
#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shobjidl.h>

#include <optional>

#include "platform/com.h"

// The objects that lead from the shell windows of the desktop to the shell
// automation object of the desktop's own process. Held in the order they
// are acquired, so that they are released in reverse.
struct DesktopShell {
    ComPtr<IShellWindows> windows;
    ComPtr<IDispatch> desktop;
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> background;
    ComPtr<IShellFolderViewDual> folderView;
    ComPtr<IDispatch> application;
};

// The desktop's shell automation object, with what it was reached through.
// Empty when there is no desktop shell or any step towards it fails.
std::optional<DesktopShell> desktopShell();
