// A module that takes a mutex, linked by a test (tests/CMakeLists.txt) as the
// plug-in is: a plain mutex, which the module's thread primitives give, or
// with ORVANE_RECURSIVE_MUTEX a recursive one, which they do not.
#include <mutex>

namespace {

#ifdef ORVANE_RECURSIVE_MUTEX
using Mutex = std::recursive_mutex;
#else
using Mutex = std::mutex;
#endif

Mutex g_mutex;

} // namespace

extern "C" __declspec(dllexport) void Take()
{
    const std::lock_guard<Mutex> lock(g_mutex);
}
