// Runs a program once and prints one measurement of that run:
//   zekbench-measure time PROGRAM [ARGUMENT...]   "ms=<milliseconds from its start to its end>"
//   zekbench-measure peak PROGRAM [ARGUMENT...]   "peak=<its peak working set in bytes>
//                                                 private=<its private memory in bytes>",
//                                                 both read as it calls for its own end
// followed by " exit=<the program's exit code>". Exit code 0 when the measurement
// was taken, whatever the program's own exit code; 2 when it was not.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "platform/handle.h"

namespace {

constexpr unsigned char kBreakpoint = 0xCC;

std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring result = L"\"";
    for (const wchar_t c : argument) {
        if (c == L'"') result += L'\\';
        result += c;
    }
    return result + L"\"";
}

std::wstring commandLine(int argc, wchar_t** argv) {
    std::wstring line;
    for (int i = 0; i < argc; ++i) line += (i ? L" " : L"") + quoted(argv[i]);
    return line;
}

struct Child {
    UniqueHandle process;
    UniqueHandle thread;
};

bool start(int argc, wchar_t** argv, DWORD flags, Child& child) {
    std::wstring line = commandLine(argc, argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(argv[0], line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                        &started)) {
        std::fprintf(stderr, "zekbench-measure: cannot start the program: error %lu\n", GetLastError());
        return false;
    }
    child.process.reset(started.hProcess);
    child.thread.reset(started.hThread);
    return true;
}

int timeRun(int argc, wchar_t** argv) {
    LARGE_INTEGER frequency, begun, ended;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begun);
    Child child;
    if (!start(argc, argv, 0, child)) return 2;
    WaitForSingleObject(child.process.get(), INFINITE);
    QueryPerformanceCounter(&ended);
    DWORD code = 0;
    GetExitCodeProcess(child.process.get(), &code);
    std::printf("ms=%.3f exit=%lu\n", 1000.0 * static_cast<double>(ended.QuadPart - begun.QuadPart) /
                                  static_cast<double>(frequency.QuadPart),
                code);
    return 0;
}

// The process's counters are gone once it has ended, so the program runs
// under this one as its debugger with a breakpoint on the system's process
// exit; the counters are read there and the program then ends as it would.
// The system library is mapped at the same address in every process.
int peakRun(int argc, wchar_t** argv) {
    const auto exitCall = reinterpret_cast<unsigned char*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlExitUserProcess"));
    if (exitCall == nullptr) return 2;
    Child child;
    if (!start(argc, argv, DEBUG_ONLY_THIS_PROCESS, child)) return 2;

    unsigned char original = 0;
    bool armed = false;
    bool measured = false;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    DWORD exitCode = 0;
    for (;;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, INFINITE)) return 2;
        DWORD reply = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
            const UniqueHandle image(event.u.CreateProcessInfo.hFile);
            SIZE_T done = 0;
            armed = ReadProcessMemory(child.process.get(), exitCall, &original, 1, &done) && done == 1 &&
                    original == *exitCall &&
                    WriteProcessMemory(child.process.get(), exitCall, &kBreakpoint, 1, &done) && done == 1;
            FlushInstructionCache(child.process.get(), exitCall, 1);
            break;
        }
        case LOAD_DLL_DEBUG_EVENT: {
            const UniqueHandle library(event.u.LoadDll.hFile);
            break;
        }
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD& exception = event.u.Exception.ExceptionRecord;
            if (exception.ExceptionCode != EXCEPTION_BREAKPOINT) {
                reply = DBG_EXCEPTION_NOT_HANDLED;
            } else if (armed && exception.ExceptionAddress == exitCall) {
                measured = K32GetProcessMemoryInfo(child.process.get(), &counters, sizeof(counters)) != FALSE;
                // Put the call back as it was and run it from its start.
                SIZE_T done = 0;
                WriteProcessMemory(child.process.get(), exitCall, &original, 1, &done);
                FlushInstructionCache(child.process.get(), exitCall, 1);
                UniqueHandle thread(OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId));
                CONTEXT context{};
                context.ContextFlags = CONTEXT_CONTROL;
                if (thread.valid() && GetThreadContext(thread.get(), &context)) {
                    context.Eip = reinterpret_cast<DWORD>(exitCall);
                    SetThreadContext(thread.get(), &context);
                }
                armed = false;
            }
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            exitCode = event.u.ExitProcess.dwExitCode;
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            if (!measured) {
                std::fprintf(stderr, "zekbench-measure: the program ended without passing the process exit\n");
                return 2;
            }
            std::printf("peak=%lu private=%lu exit=%lu\n", static_cast<unsigned long>(counters.PeakWorkingSetSize),
                        static_cast<unsigned long>(counters.PagefileUsage), exitCode);
            return 0;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zekbench-measure time|peak PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::wstring mode = argv[1];
    if (mode == L"time") return timeRun(argc - 2, argv + 2);
    if (mode == L"peak") return peakRun(argc - 2, argv + 2);
    std::fprintf(stderr, "zekbench-measure: unknown mode\n");
    return 2;
}
