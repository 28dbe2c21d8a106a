#pragma once

#include <string>
#include <string_view>

// The updater executable that the product installs into its folder.
inline constexpr std::string_view updaterName = "zekupdater.exe";

// The install folder from the first uninstall entry under HKEY_LOCAL_MACHINE
// whose display name holds "ZEK Firmware Update Tool" and whose install
// location is an absolute path (environment references of an expandable
// value expanded with the system's variables, not the user's), without trailing backslashes (a drive root keeps its own,
// as in C:\); empty when there is none, when the first such location holds
// only backslashes, or when the uninstall key cannot be read.
std::string registryLookup();

// The folder of the installed product: the registry's answer, else the
// product's usual folder when its updater is there; empty when neither.
std::string findInstallDir();
