// Linked into a copy of the setup program in place of the real search limit,
// to show that the planted-DLL test catches a program that lacks it.
#include "platform/dllsearch.h"

void limitDllSearchToSystemFolder() {}
