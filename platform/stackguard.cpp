// The program's own stack protector runtime. The product is compiled with
// -fstack-protector-strong: a function with a buffer on its stack puts
// `__stack_chk_guard` beside its return address and calls
// `__stack_chk_fail` when the value has changed on its way out, as MSVC's
// /GS cookies do. GCC's own runtime for it, libssp, would add a static
// import of ADVAPI32 and a component of its own to the program; these two
// definitions need only what the program imports anyway (KERNEL32, and
// msvcrt's rand_s).
// The C runtime declares rand_s only for those who ask for it by this name.
#define _CRT_RAND_S  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#include <windows.h>

#include <cstdint>
#include <cstdlib>

// The names are the compiler's own, reserved to it: these definitions are
// what the protected functions refer to.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {

// Not constant: it is set once, before any protected function runs.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::uintptr_t __stack_chk_guard = 0x2B992DDFu;

// Ends the process at once, with no handler, unwinding or clean-up run on
// a stack that is known to be overwritten; Windows reports it as
// STATUS_STACK_BUFFER_OVERRUN (0xC0000409), as for a /GS failure.
[[noreturn]] void __stack_chk_fail() {
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE)) {
        // __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE)
        asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
    }
    // Windows 7 has no fast fail.
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
    __builtin_unreachable();
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// A guard of the run's own, so that an overflow cannot write the value back
// that it overwrites. It runs as the first constructor of the program's, and
// is itself unprotected: the guard changes while it runs.
__attribute__((constructor(101), no_stack_protector)) void setStackGuard() {
    unsigned int random = 0;
    if (rand_s(&random) != 0) {
        // What MSVC's runtime mixes for its cookie where it has nothing better.
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        random = now.dwLowDateTime ^ now.dwHighDateTime ^ GetCurrentProcessId() ^ GetCurrentThreadId() ^
                 GetTickCount() ^ counter.LowPart ^ static_cast<unsigned int>(counter.HighPart);
    }
    if (random == 0) random = 0x2B992DDFu;
    __stack_chk_guard = random;
}

}  // namespace
