/*
 * Starts a setup program, has the box reader deal with its error box, and gathers what the run
 * showed in a SetupOutcome. The runSetup variants and readBoxAndWait differ only in how the
 * process comes about; all end in finishRun. There the reader must be started before the wait for
 * the setup program, which cannot end while its box is up. The reader hands over its findings in
 * two files in the work folder, which are read once both processes have ended.
 */
#include "setuprunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "common/text.h"
#include "platform/handle.h"
#include "support/processes.h"
#include "support/scratch.h"

namespace {

// Longer than the station-run limit below, so that the helper can end an overdue program and
// report 124 before this wait gives up.
constexpr DWORD kRunLimitMs = 60000;
// A failed run ends in about a second; one whose box no one can see never does.
constexpr const char* kStationRunLimitMs = "15000";

// The lines "window=L T R B", "screen=W H", "icon=NAME" and "stagedcopies=N"
// that the box reader writes beside the body.
void readBoxView(const std::string& file, SetupOutcome& outcome) {
    std::istringstream lines(readFileBytes(file));
    for (std::string line; std::getline(lines, line);) {
        // The text after the equals sign: "screen=800 600" leaves "800 600", read as cx 800 and cy
        // 600. A line that is missing leaves its field's default, such as -1 for the staged
        // copies.
        std::istringstream value(line.substr(line.find('=') + 1));
        if (line.rfind("window=", 0) == 0) {
            value >> outcome.boxWindow.left >> outcome.boxWindow.top >> outcome.boxWindow.right >>
                outcome.boxWindow.bottom;
        } else if (line.rfind("screen=", 0) == 0) {
            value >> outcome.screen.cx >> outcome.screen.cy;
        } else if (line.rfind("icon=", 0) == 0) {
            // Takes the whole rest of the line, where >> would stop at the first space.
            outcome.boxIcon = value.str();
        } else if (line.rfind("stagedcopies=", 0) == 0) {
            value >> outcome.stagedCopiesWhileBoxShown;
        }
    }
}

// The setup program that `process` runs as it is or, through the station-run
// helper, as its child: its id once it runs, 0 when the helper ended first.
DWORD setupProcessId(const UniqueHandle& process, bool throughHelper) {
    if (!throughHelper) return GetProcessId(process.get());
    const DWORD helper = GetProcessId(process.get());
    for (;;) {
        if (const DWORD child = childProcessOf(helper)) return child;
        // Serves as the 20 ms pause between two looks for the child, and ends the loop when the
        // helper is gone without one having been seen.
        if (WaitForSingleObject(process.get(), 20) == WAIT_OBJECT_0) return 0;
    }
}

// Reads and dismisses the setup program's box, if it shows one, and waits for
// the run to end.
SetupOutcome finishRun(UniqueHandle process, bool throughHelper, const std::string& workFolder) {
    static const std::string boxReader = programFromEnvironment("ZEK_BOX_READER");
    const std::string bodyFile = workFolder + "\\box-body.txt";
    // Files from an earlier run in the same folder would pass for this run's box, since boxShown
    // rests on the body file's existence alone.
    removeTree(bodyFile);
    removeTree(bodyFile + ".box");

    SetupOutcome outcome;
    outcome.process = std::move(process);
    if (!outcome.process.valid()) {
        // Marks a program that could not be started; the other fields keep their defaults.
        outcome.exitCode = 0xFFFFFFFF;
        return outcome;
    }
    UniqueHandle reader;
    // With id 0 there is no process to watch, so no reader starts and only the helper's exit code
    // is collected.
    if (const DWORD setup = setupProcessId(outcome.process, throughHelper)) {
        reader = startProgram(boxReader, std::to_string(setup) + " \"" + bodyFile + "\"");
    }
    outcome.exitCode = waitForExit(outcome.process, "the setup program");
    // The reader may still be writing when the setup program ends, so its files are read only
    // after this.
    if (reader.valid()) waitForExit(reader, "the box reader");
    outcome.boxShown = fileExists(bodyFile);
    outcome.boxBody = readFileBytes(bodyFile);
    readBoxView(bodyFile + ".box", outcome);
    return outcome;
}

SetupOutcome runSetupThroughStationRun(const std::string& program, const std::string& workFolder,
                                       const std::string& desktopArguments) {
    static const std::string stationRun = programFromEnvironment("ZEK_STATION_RUN");
    // The callers quote the desktop name themselves, as an option may precede it. For
    // WinSta0\Default the helper's arguments are "WinSta0\Default" 15000 "program path".
    return finishRun(
        startProgram(stationRun, desktopArguments + " " + kStationRunLimitMs + " \"" + program + "\""), true,
        workFolder);
}

}  // namespace

UniqueHandle startProgram(const std::string& program, const std::string& arguments) {
    // Kept in a writable string because CreateProcessW may change the command line it is given.
    std::wstring commandLine = toUtf16("\"" + program + "\" " + arguments).value();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(toUtf16(program).value().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        0, nullptr, nullptr, &startup, &started)) {
        return {};
    }
    // Only the process handle is needed from here on; it passes to the returned UniqueHandle.
    CloseHandle(started.hThread);
    return UniqueHandle(started.hProcess);
}

DWORD waitForExit(const UniqueHandle& process, const std::string& what) {
    if (WaitForSingleObject(process.get(), kRunLimitMs) != WAIT_OBJECT_0) {
        // Records the failure without leaving the function, so the process is still ended and a
        // code returned.
        ADD_FAILURE() << what << " (process " << GetProcessId(process.get()) << ") did not end within "
                      << kRunLimitMs / 1000 << " s; still running:\n"
                      << runningProcesses();
        TerminateProcess(process.get(), 0xDEAD);
        // TerminateProcess returns before the process is gone; without this wait the exit code
        // could still read as STILL_ACTIVE instead of 0xDEAD.
        WaitForSingleObject(process.get(), kRunLimitMs);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

SetupOutcome runSetup(const std::string& program, const std::string& workFolder,
                      const std::string& arguments) {
    return finishRun(startProgram(program, arguments), false, workFolder);
}

SetupOutcome runSetupOnDesktop(const std::string& program, const std::string& workFolder,
                               const std::string& desktop) {
    return runSetupThroughStationRun(program, workFolder, "\"" + desktop + "\"");
}

SetupOutcome runSetupOnNewDesktop(const std::string& program, const std::string& workFolder,
                                  const std::string& desktop) {
    return runSetupThroughStationRun(program, workFolder, "--create-desktop \"" + desktop + "\"");
}

bool showsBox(const UniqueHandle& process) {
    // The answer is the reader's exit code, 0 for a box seen. A reader that does not start counts
    // as no box.
    const UniqueHandle reader =
        startProgram(programFromEnvironment("ZEK_BOX_READER"), "--wait " + std::to_string(GetProcessId(process.get())));
    return reader.valid() && waitForExit(reader, "the box reader") == 0;
}

SetupOutcome readBoxAndWait(UniqueHandle process, const std::string& workFolder) {
    return finishRun(std::move(process), false, workFolder);
}

std::string programFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives an empty path, which is returned as it is; only a path that begins
    // with a slash is converted.
    const std::string path = value == nullptr ? std::string() : value;
    // The build names Linux paths.
    return !path.empty() && path[0] == '/' ? pathThroughDriveZ(path) : path;
}
