// Test programs' main. Under Windows it refuses to run on any ANSI code page
// but 932: the double-byte cases would otherwise pass by luck.
//
// Under Windows the tests also run on a thread of their own, and the program
// ends only once that thread and every other is gone. Wine, ending a process
// while another of its threads waits, has been seen to die of SIGSEGV in its
// own signal handling after every test had passed. GoogleTest leaves such a
// thread: for each thread that asserts, one that waits for its end.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>

#include "tools/harness/owned_handle.h"

namespace {

DWORD WINAPI RunTests(LPVOID result)
{
    *static_cast<int*>(result) = RUN_ALL_TESTS();
    return 0;
}

int ThreadsOfThisProcess()
{
    const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot.Valid())
        return 0;
    int count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    return count;
}

// The result of the tests; 1 when they found no thread to run on or left one running.
int RunTestsOnTheirOwnThread()
{
    int result = 1;
    {
        const OwnedHandle runner(CreateThread(nullptr, 0, RunTests, &result, 0, nullptr));
        if (!runner.Valid()) {
            std::fprintf(stderr, "no thread for the tests: error %lu\n", GetLastError());
            return 1;
        }
        WaitForSingleObject(runner.Get(), INFINITE);
    }

    // GoogleTest's watcher ends right after the thread it watches.
    constexpr DWORD kPatienceMs = 10000;
    for (DWORD start = GetTickCount(); ThreadsOfThisProcess() > 1; Sleep(10)) {
        if (GetTickCount() - start > kPatienceMs) {
            std::fprintf(stderr, "%d threads still run after the tests: end every thread a test starts\n",
                ThreadsOfThisProcess());
            return 1;
        }
    }
    return result;
}

} // namespace
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    if (GetACP() != 932) {
        std::fprintf(stderr, "the ANSI code page is %u, not 932: run the tests through scripts/wine-run\n", GetACP());
        return 1;
    }
#endif
    testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    return RunTestsOnTheirOwnThread();
#else
    return RUN_ALL_TESTS();
#endif
}
