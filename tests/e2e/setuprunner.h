#pragma once

#include <windows.h>

#include <string>

// What one run of a setup program showed.
struct SetupOutcome {
    DWORD exitCode = 0;
    bool boxShown = false;
    std::string boxBody;  // UTF-8, exactly as the box shows it
};

// Runs the setup program with the given command-line arguments in this
// process's environment, reads and dismisses its error box through the box
// reader, and waits for it to end. The box reader writes into `workFolder`.
SetupOutcome runSetup(const std::string& program, const std::string& workFolder,
                      const std::string& arguments = "");

// A program path handed over by the build in the environment variable
// `name`, as a Windows path.
std::string programFromEnvironment(const char* name);
