#pragma once

#include <windows.h>

#include <string>

#include "platform/handle.h"

// What one run of a setup program showed.
struct SetupOutcome {
    // Held open, so that a program it started can still tell who its parent
    // was after the setup program has ended.
    UniqueHandle process;
    DWORD exitCode = 0;
    bool boxShown = false;
    std::string boxBody;  // UTF-8, exactly as the box shows it
    RECT boxWindow{};     // where the box was on the screen
    SIZE screen{};        // the primary screen's size
    std::string boxIcon;  // the box reader's name of the icon it showed
    int stagedCopiesWhileBoxShown = -1;  // in the temporary folder, before OK was pressed
};

// Runs the setup program with the given command-line arguments in this
// process's environment, reads and dismisses its error box through the box
// reader, and waits for it to end. The box reader writes into `workFolder`.
SetupOutcome runSetup(const std::string& program, const std::string& workFolder,
                      const std::string& arguments = "");

// As runSetup, with the program started through the station-run helper
// (tests/helpers/stationrun.cpp) on `desktop`, a "station\desktop" name; the
// outcome's process and exit code are the helper's, which ends with the
// program's exit code, or with 124 when the program had not ended within 15
// seconds and was ended.
SetupOutcome runSetupOnDesktop(const std::string& program, const std::string& workFolder,
                               const std::string& desktop);

// As runSetupOnDesktop, on a desktop that the helper first makes on its own
// window station (the interactive one), named as in "WinSta0\name", and
// that no one sees.
SetupOutcome runSetupOnNewDesktop(const std::string& program, const std::string& workFolder,
                                  const std::string& desktop);

// Whether the setup program running as `process` shows its box (the box
// reader waits for it, for a minute at most), which stays up.
bool showsBox(const UniqueHandle& process);

// As runSetup, for a setup program that is already running as `process`.
SetupOutcome readBoxAndWait(UniqueHandle process, const std::string& workFolder);

// Starts `program` with the quoted program path and `arguments` as its
// command line, in this process's environment; invalid when it cannot start.
UniqueHandle startProgram(const std::string& program, const std::string& arguments);

// Waits for the process to end and gives its exit code. A run takes about a
// second: after a minute the test fails, listing what was still running, and
// the process is ended.
DWORD waitForExit(const UniqueHandle& process, const std::string& what);

// A program path handed over by the build in the environment variable
// `name`, as a Windows path.
std::string programFromEnvironment(const char* name);
