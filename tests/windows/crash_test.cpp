// A test program that crashes fails at once, naming the crash: the test prefix
// starts no debugger that would hold the program until CTest's timeout.
#include <gtest/gtest.h>

#include "tests/common/child_process.h"
#include "tools/harness/plugin_paths.h"

namespace {

TEST(Crash, EndsTheProgramAtOnceWithTheAccessViolation)
{
    ChildRun run = RunChild("\"" + ProgramFolder() + "crashing-program.exe\"", 15000);
    ASSERT_TRUE(run.Finished) << "still running after 15 s: a debugger holds the crashed program";
    EXPECT_EQ(run.ExitCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

} // namespace
