// Runs the report that the program set, in its own process-exit detach
// (tests/common/exit_report.h).
#include <windows.h>

#include "tests/common/exit_report.h"

namespace {

ExitReportProc g_report;

} // namespace

extern "C" __declspec(dllexport) void SetExitReport(ExitReportProc report)
{
    g_report = report;
}

// cppcheck-suppress constParameter ; the platform fixes the entry point's signature
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved && g_report)
        g_report();
    return TRUE;
}
