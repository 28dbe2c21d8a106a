// What the program does when a C++ exception ends it through
// std::terminate (one thrown where none may be, out of a destructor, say):
// the same as for one that reaches `main`. libstdc++'s own handler would
// print the exception's name to standard error, which a GUI program does not
// have, and would bring the C++ demangler and a printf into the program,
// about a quarter of its code.
#include "main/runstate.h"

// The names are libstdc++'s own, reserved to it: this definition takes the
// place of its handler.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() { abandonRun(); }

}  // namespace __gnu_cxx
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
