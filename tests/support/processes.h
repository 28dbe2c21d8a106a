#pragma once

#include <windows.h>

#include <string>

// Every process running in this Wine prefix (or on this Windows), one per
// line: its executable name, its id and its parent's id. What a test that
// waited too long says it was waiting among.
std::string runningProcesses();

// The id of a running process that the process `parentId` started; 0 when
// there is none.
DWORD childProcessOf(DWORD parentId);
