// The module's allocations, which all ask with std::nothrow and test for null.
// The runtime's own nothrow forms call the throwing one and catch what it
// throws: a throw needs memory itself, and an unwinder that another module's
// libgcc can take over. These ask the heap and answer null, so that no failure
// of the module needs an exception.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, nothrow);
}
