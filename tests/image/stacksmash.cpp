// A program built as the setup program is, with a buffer overflow on
// request. "smash <n>" writes n bytes into a 16-byte buffer on the stack and
// returns 0 if its function ever returns; "guard" ends with the run's stack
// guard as its exit code.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

extern "C" std::uintptr_t __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// The length comes from the command line, so the compiler cannot see the
// overflow coming.
__attribute__((noinline)) int overflow(std::size_t length) {
    char buffer[16];
    std::memset(buffer, 'A', length);
    // The buffer is used, so the write stays.
    asm volatile("" : : "r"(buffer) : "memory");
    return buffer[0];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"guard") == 0) return static_cast<int>(__stack_chk_guard);
    if (argc == 3 && std::wcscmp(argv[1], L"smash") == 0) {
        static_cast<void>(overflow(std::wcstoul(argv[2], nullptr, 10)));  // the overflow is the point
        return 0;
    }
    return 2;
}
