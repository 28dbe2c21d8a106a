// What the program does when a C++ exception ends it through
// std::terminate (one thrown where none may be, out of a destructor, say):
// the same as for one that reaches `main`. libstdc++'s own handler would
// print the exception's name to standard error, which a GUI program does not
// have, and would bring the C++ demangler and a printf into the program,
// about a quarter of its code.
#include "main/runstate.h"

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() { abandonRun(); }

}  // namespace __gnu_cxx
