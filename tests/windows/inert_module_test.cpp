// The real Orvane.dll through the real loader, in a process that is no host:
// its export table holds the tests' list of callbacks at their ordinals, and
// the module loads, stays inert and answers every callback with 0 without
// touching what it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/exports.h"
#include "tests/common/plugin_exports.h"
#include "tools/harness/loaded_plugin.h"
#include "tools/harness/plugin_export.h"
#include "tools/harness/plugin_paths.h"

namespace {

static_assert(plugin_exports::kCount == 16, "the host calls sixteen callbacks");

TEST(ExportTable, EachNameAndItsOrdinalGiveTheSameCallback)
{
    LoadedPlugin plugin(PluginPath());
    ASSERT_TRUE(plugin.Loaded()) << GetLastError();
    for (int ordinal = 1; ordinal <= 16; ++ordinal) {
        const char* name = plugin_exports::kExports[ordinal - 1].Name;
        SCOPED_TRACE(name);
        FARPROC byName = GetProcAddress(plugin.Handle(), name);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName, GetProcAddress(plugin.Handle(), MAKEINTRESOURCEA(ordinal)));
    }
    EXPECT_EQ(GetProcAddress(plugin.Handle(), MAKEINTRESOURCEA(17)), nullptr);
}

TEST(InertModule, EveryCallbackAnswersZeroAndChangesNothing)
{
    LoadedPlugin plugin(PluginPath());
    ASSERT_TRUE(plugin.Loaded()) << GetLastError();

    char text[] = "Sender: <>\r\nSubject: Read Receipt for x\r\n";
    const std::string before = text;
    PlugInInfoRecord info;
    std::memset(&info, 0x5A, sizeof info);
    const PlugInInfoRecord pattern = info;

    EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnStart)(), 0);
    EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnSend)(text), 0);
    EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnPlugInInfo)(&info), 0);
    EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnMenuInit)(1, 2, 3), 0);
    EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnDragDrop)(1, 2, 3, 4), 0);
    EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnBeforeFilter2)(1, 2, 3, 4), 0);
    EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnExit)(), 0);

    EXPECT_EQ(std::string(text), before);
    EXPECT_EQ(std::memcmp(&info, &pattern, sizeof info), 0);
}

TEST(InertModule, UnloadsAndLoadsAgain)
{
    for (int i = 0; i < 3; ++i) {
        LoadedPlugin plugin(PluginPath());
        ASSERT_TRUE(plugin.Loaded()) << GetLastError();
    }
}

} // namespace
