#include "setuprunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "common/text.h"
#include "platform/handle.h"
#include "support/processes.h"
#include "support/scratch.h"

namespace {

constexpr DWORD kRunLimitMs = 60000;

// The lines "window=L T R B", "screen=W H", "icon=NAME" and "stagedcopies=N"
// that the box reader writes beside the body.
void readBoxView(const std::string& file, SetupOutcome& outcome) {
    std::istringstream lines(readFileBytes(file));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream value(line.substr(line.find('=') + 1));
        if (line.rfind("window=", 0) == 0) {
            value >> outcome.boxWindow.left >> outcome.boxWindow.top >> outcome.boxWindow.right >>
                outcome.boxWindow.bottom;
        } else if (line.rfind("screen=", 0) == 0) {
            value >> outcome.screen.cx >> outcome.screen.cy;
        } else if (line.rfind("icon=", 0) == 0) {
            outcome.boxIcon = value.str();
        } else if (line.rfind("stagedcopies=", 0) == 0) {
            value >> outcome.stagedCopiesWhileBoxShown;
        }
    }
}

}  // namespace

UniqueHandle startProgram(const std::string& program, const std::string& arguments) {
    std::wstring commandLine = toUtf16("\"" + program + "\" " + arguments).value();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(toUtf16(program).value().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        0, nullptr, nullptr, &startup, &started)) {
        return {};
    }
    CloseHandle(started.hThread);
    return UniqueHandle(started.hProcess);
}

DWORD waitForExit(const UniqueHandle& process, const std::string& what) {
    if (WaitForSingleObject(process.get(), kRunLimitMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << what << " (process " << GetProcessId(process.get()) << ") did not end within "
                      << kRunLimitMs / 1000 << " s; still running:\n"
                      << runningProcesses();
        TerminateProcess(process.get(), 0xDEAD);
        WaitForSingleObject(process.get(), kRunLimitMs);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

SetupOutcome runSetup(const std::string& program, const std::string& workFolder,
                      const std::string& arguments) {
    static const std::string boxReader = programFromEnvironment("ZEK_BOX_READER");
    const std::string bodyFile = workFolder + "\\box-body.txt";
    removeTree(bodyFile);
    removeTree(bodyFile + ".box");

    SetupOutcome outcome;
    outcome.process = startProgram(program, arguments);
    if (!outcome.process.valid()) {
        outcome.exitCode = 0xFFFFFFFF;
        return outcome;
    }
    const UniqueHandle reader =
        startProgram(boxReader, std::to_string(GetProcessId(outcome.process.get())) + " \"" + bodyFile + "\"");
    outcome.exitCode = waitForExit(outcome.process, "the setup program");
    if (reader.valid()) waitForExit(reader, "the box reader");
    outcome.boxShown = fileExists(bodyFile);
    outcome.boxBody = readFileBytes(bodyFile);
    readBoxView(bodyFile + ".box", outcome);
    return outcome;
}

std::string programFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    const std::string path = value == nullptr ? std::string() : value;
    // The build names Linux paths.
    return !path.empty() && path[0] == '/' ? pathThroughDriveZ(path) : path;
}
