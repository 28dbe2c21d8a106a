// Linked into a copy of the setup program in place of the C++ allocation
// functions, to show that no allocation that fails in a run leaves the
// staged copy behind:
//   ZEK_FAILING_ALLOCATION=N     the Nth allocation of the process (from 1)
//                                fails as when memory has run out; all others
//                                succeed
//   ZEK_ALLOCATION_COUNT=FILE    a run that returns from main writes how many
//                                allocations it made to FILE
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};

long numberFromEnvironment(const char* name) {
    char value[32];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    return length > 0 && length < sizeof(value) ? std::strtol(value, nullptr, 10) : 0;
}

// Written when the program returns from main; a failed run ends through
// ExitProcess, without it.
struct CountAtExit {
    ~CountAtExit() {
        char file[MAX_PATH];
        const DWORD length = GetEnvironmentVariableA("ZEK_ALLOCATION_COUNT", file, sizeof(file));
        if (length == 0 || length >= sizeof(file)) return;
        char digits[16];
        int at = sizeof(digits);
        for (long count = allocations.load(); at == sizeof(digits) || count > 0; count /= 10) {
            digits[--at] = static_cast<char>('0' + count % 10);
        }
        const HANDLE out = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(out, digits + at, sizeof(digits) - at, &written, nullptr);
        CloseHandle(out);
    }
} countAtExit;

}  // namespace

void* operator new(std::size_t size) {
    static const long failing = numberFromEnvironment("ZEK_FAILING_ALLOCATION");
    if (++allocations == failing) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
