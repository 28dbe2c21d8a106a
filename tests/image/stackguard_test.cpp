// The stack guard of a program built as the setup program is: an overflow of
// a buffer on the stack ends the run at once with STATUS_STACK_BUFFER_OVERRUN
// instead of returning through the overwritten frame, and the guard is new in
// every run.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

DWORD exitCodeOf(const std::wstring& arguments) {
    const wchar_t* program = _wgetenv(L"ZEK_STACK_SMASH");
    if (program == nullptr) {
        ADD_FAILURE() << "ZEK_STACK_SMASH is not set";
        return 0;
    }
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "cannot start the program: " << GetLastError();
        return 0;
    }
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(StackGuard, SmashedBufferEndsTheRunWithStackBufferOverrun) {
    // Within the buffer the function returns; past it, whatever the frame's
    // layout, the guard beside the buffer is overwritten.
    EXPECT_EQ(exitCodeOf(L"smash 16"), 0U);
    EXPECT_EQ(exitCodeOf(L"smash 24"), static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN));
}

TEST(StackGuard, GuardIsNewInEveryRun) {
    const DWORD first = exitCodeOf(L"guard");
    const DWORD second = exitCodeOf(L"guard");
    EXPECT_NE(first, second);
    EXPECT_NE(first, 0x2B992DDFU);  // the value before it is set
    EXPECT_NE(second, 0x2B992DDFU);
}

}  // namespace
