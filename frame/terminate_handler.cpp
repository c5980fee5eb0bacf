// The C++ runtime's default terminate handler prints the pending exception's
// demangled type name to stderr. A plug-in has no console to print to, and
// the handler with its demangler is over a third of the module's size: this
// definition takes its place at link time and ends the process the same way.
#include <cxxabi.h>

#include <cstdlib>

namespace __gnu_cxx {

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's own name, replaced on purpose.
void __verbose_terminate_handler()
{
    std::abort();
}

} // namespace __gnu_cxx
