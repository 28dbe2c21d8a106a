#pragma once

#include <windows.h>

#include <optional>
#include <string>

// Whether `station` is a window station that a user sees: its UOI_FLAGS
// (GetUserObjectInformationW, user32 loaded from the system folder) hold
// WSF_VISIBLE. False when its flags cannot be read.
bool windowStationIsVisible(HWINSTA station);

// The same for this process's window station (GetProcessWindowStation);
// false when the process has none.
bool processWindowStationIsVisible();

// The name (UOI_NAME) of the calling thread's desktop (GetThreadDesktop);
// none when it cannot be read.
std::optional<std::wstring> threadDesktopName();

// The name of the desktop that receives the user's input (OpenInputDesktop
// with DESKTOP_READOBJECTS); none when it cannot be opened or read.
std::optional<std::wstring> inputDesktopName();

// The Remote Desktop Services session this process runs in
// (ProcessIdToSessionId); none when it cannot be told.
std::optional<DWORD> processSessionId();
