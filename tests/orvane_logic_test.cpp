#include "logic/orvane_logic.h"

#include <gtest/gtest.h>

#include "frame/host_api_table.h"

namespace {

HWND g_reported;

int WINAPI ReportWindows(HWND* main, HWND* tree, HWND* list, HWND* view)
{
    *main = g_reported;
    *tree = *list = *view = reinterpret_cast<HWND>(0x99);
    return 12345;
}

TEST(OrvaneLogicStart, KeepsTheMainWindowTheHostReportedLast)
{
    g_hostApi.BKA_GetWindowHandles = &ReportWindows;
    OrvaneLogic logic(GetModuleHandleA(nullptr));
    EXPECT_EQ(logic.HostMainWindow(), nullptr);

    g_reported = reinterpret_cast<HWND>(0x1010);
    EXPECT_EQ(logic.OnStart(), 0);
    EXPECT_EQ(logic.HostMainWindow(), reinterpret_cast<HWND>(0x1010));

    g_reported = reinterpret_cast<HWND>(0x2020);
    EXPECT_EQ(logic.OnStart(), 0);
    EXPECT_EQ(logic.HostMainWindow(), reinterpret_cast<HWND>(0x2020));
}

} // namespace
