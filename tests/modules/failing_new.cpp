// Linked into the fault-injecting build of the plug-in in place of the
// module's own allocations (frame/allocation.cpp): memory runs out from the
// allocation that the environment names on, as it would for the module in a
// starved host; and every block is counted until it is freed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "tests/common/failing_allocation.h"

namespace {

unsigned long g_allocations;
bool g_read;
unsigned long g_failFrom;
long g_liveBlocks;

// A plain flag rather than a function-local static: the guard of a static
// would pull the runtime's condition variables into the module.
unsigned long FailFrom()
{
    if (!g_read) {
        char value[16] = "";
        GetEnvironmentVariableA(kFailAllocationVariable, value, sizeof value);
        g_failFrom = std::strtoul(value, nullptr, 10);
        g_read = true;
    }
    return g_failFrom;
}

// The count once FreeLibrary's detach is over, when no test can ask for it any
// more. The runtime runs it there; at process exit nothing of the module runs.
struct DetachReport {
    DetachReport() = default;
    DetachReport(const DetachReport&) = delete;
    DetachReport& operator=(const DetachReport&) = delete;
    ~DetachReport()
    {
        char asked[2];
        if (!GetEnvironmentVariableA(kReportDetachVariable, asked, sizeof asked))
            return;
        char line[64];
        const int length = std::snprintf(line, sizeof line, "blocks live after the detach: %ld\n", g_liveBlocks);
        DWORD written;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    }
} g_detachReport;

} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    unsigned long failFrom = FailFrom();
    if (failFrom && ++g_allocations >= failFrom)
        return nullptr;
    void* block = std::malloc(size ? size : 1);
    if (block)
        ++g_liveBlocks;
    return block;
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, nothrow);
}

// Frees the blocks of both forms above; the module has no other.
// NOLINTNEXTLINE(cert-dcl54-cpp,misc-new-delete-overloads): the throwing new is not the module's
void operator delete(void* block) noexcept
{
    if (block)
        --g_liveBlocks;
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

extern "C" __declspec(dllexport) long LiveBlocks()
{
    return g_liveBlocks;
}
