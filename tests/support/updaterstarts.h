#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One start of the stand-in updater (standin/zekupdater.cpp), as it recorded
// it in zekupdater-starts.log beside itself.
struct UpdaterStart {
    std::string commandLine;
    std::string workingFolder;
    std::string optionsFileHex;  // the options file beside it as hex, or "-" when there was none
    std::string parent;          // the executable name of the process that started it
};

// Long enough for a start that was on its way to be recorded too.
constexpr DWORD kAMomentLonger = 500;

// The starts recorded in `folder` so far, oldest first. A line that is not a
// start record fails the test.
std::vector<UpdaterStart> updaterStarts(const std::string& folder);

// The starts recorded in `folder` once there are `count` of them, or what
// there is after fifteen seconds; then `thenMs` longer, so that a start too
// many shows as well.
std::vector<UpdaterStart> waitForUpdaterStarts(const std::string& folder, std::size_t count, DWORD thenMs = 0);
