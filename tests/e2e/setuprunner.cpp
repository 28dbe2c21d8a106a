#include "setuprunner.h"

#include <cstdlib>

#include "common/text.h"
#include "platform/handle.h"
#include "support/scratch.h"

static constexpr DWORD kRunLimitMs = 300000;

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

DWORD waitForExit(const UniqueHandle& process) {
    if (WaitForSingleObject(process.get(), kRunLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 0xDEAD);
        WaitForSingleObject(process.get(), INFINITE);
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

    SetupOutcome outcome;
    outcome.process = startProgram(program, arguments);
    if (!outcome.process.valid()) {
        outcome.exitCode = 0xFFFFFFFF;
        return outcome;
    }
    const UniqueHandle reader =
        startProgram(boxReader, std::to_string(GetProcessId(outcome.process.get())) + " \"" + bodyFile + "\"");
    outcome.exitCode = waitForExit(outcome.process);
    if (reader.valid()) waitForExit(reader);
    outcome.boxShown = fileExists(bodyFile);
    outcome.boxBody = readFileBytes(bodyFile);
    return outcome;
}

std::string programFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    const std::string path = value == nullptr ? std::string() : value;
    // The build names Linux paths.
    return !path.empty() && path[0] == '/' ? pathThroughDriveZ(path) : path;
}
