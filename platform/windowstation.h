#pragma once

#include <windows.h>

#include <optional>

// Whether this process's window station is one that a user sees: its
// UOI_FLAGS (GetUserObjectInformationW on GetProcessWindowStation, user32
// loaded from the system folder) hold WSF_VISIBLE. False when the process has
// no window station or its flags cannot be read.
bool processWindowStationIsVisible();

// The Remote Desktop Services session this process runs in
// (ProcessIdToSessionId); none when it cannot be told.
std::optional<DWORD> processSessionId();
