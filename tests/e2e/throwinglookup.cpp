// Linked into a copy of the setup program in place of the install folder
// lookup, to show how the program ends when memory runs out in the middle of
// a run: the lookup throws what a failed allocation throws.
#include <new>
#include <string>

#include "installfolder/installdir.h"

std::string findInstallDir() { throw std::bad_alloc(); }
