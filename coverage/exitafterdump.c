/* In the coverage build every call of ExitProcess comes here first: the
   program ends a failed run with ExitProcess, which skips the exit handlers
   where the coverage runtime writes its counts. The linker's --wrap of the
   import slot points the calls at this one, which writes the counts and then
   ends the process as asked. */
#include <windows.h>

void __gcov_dump(void);

typedef void(WINAPI* ExitProcessCall)(UINT);

extern ExitProcessCall realExitProcess __asm__("___real__imp__ExitProcess@4");

static void WINAPI exitAfterDump(UINT code) {
    __gcov_dump();
    realExitProcess(code);
}

ExitProcessCall wrappedExitProcess __asm__("___wrap__imp__ExitProcess@4") = exitAfterDump;
