// What the program does when a C++ exception is never caught: end at once.
// libstdc++'s own handler would print the exception's name to standard
// error, which a GUI program does not have, and would bring the C++
// demangler and a printf into the program, about a quarter of its code.
#include <cstdlib>

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
