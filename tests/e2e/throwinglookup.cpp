// Linked into a copy of the setup program in place of the install folder
// lookup, to show how the program ends when memory runs out in the middle of
// a run. What the lookup does is set by ZEK_THROWING_LOOKUP:
//   throw       throw what a failed allocation throws (also when unset)
//   terminate   end the program through std::terminate, as an exception
//               thrown where none may be does
#include <windows.h>

#include <exception>
#include <new>
#include <string>

#include "installfolder/installdir.h"

std::string findInstallDir() {
    wchar_t mode[16];
    const DWORD length = GetEnvironmentVariableW(L"ZEK_THROWING_LOOKUP", mode, 16);
    if (length > 0 && length < 16 && std::wstring(mode) == L"terminate") std::terminate();
    throw std::bad_alloc();
}
