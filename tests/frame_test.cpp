// The frame between the host and the logic, in a process that is a host: each
// export of the frame's test build reaches its own operation with the host's
// arguments in order and hands back its answer; and a bound host table asks
// the host nothing more.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "frame/exports.h"
#include "frame/host_api_table.h"
#include "frame/plugin_logic.h"
#include "tests/recording_logic.h"
#include "tests/virtual_slots.h"
#include "tools/host/host_entry_points.h"
#include "tools/host/loaded_plugin.h"
#include "tools/host/plugin_paths.h"

namespace {

// A number of its own in each place; the pointer arguments get them too.
constexpr HostArg kArguments[4] = { 0x10000001, 0x20000002, 0x30000003, 0x40000004 };

template <typename Param>
Param As(HostArg value)
{
    if constexpr (std::is_pointer_v<Param>)
        return reinterpret_cast<Param>(value);
    else
        return value;
}

// Calls the export at `address` with its declared parameters, the first of kArguments.
template <typename... Params, std::size_t... Place>
int CallWith(FARPROC address, std::index_sequence<Place...>)
{
    auto exported = reinterpret_cast<int(WINAPI*)(Params...)>(reinterpret_cast<void (*)(void)>(address));
    return exported(As<Params>(kArguments[Place])...);
}

struct ExportCase {
    const char* Export;
    const char* Operation; // null: the export answers by itself
    int Arguments;
    int (*Call)(FARPROC address);
};

// The export's type, from its declaration in frame/exports.h, decides what it is called with.
template <typename... Params>
constexpr ExportCase Case(const char* name, const char* operation, int(WINAPI*)(Params...))
{
    return { name, operation, sizeof...(Params),
        [](FARPROC address) { return CallWith<Params...>(address, std::index_sequence_for<Params...>()); } };
}

// The export's name and its type from one spelling of the name.
#define EXPORT_CASE(name, operation) Case(#name, operation, decltype(&(name)) {})

constexpr ExportCase kExports[] = {
    EXPORT_CASE(BKC_OnStart, "OnStart"),
    EXPORT_CASE(BKC_OnExit, "OnExit"),
    EXPORT_CASE(BKC_OnMenuInit, nullptr),
    EXPORT_CASE(BKC_OnOpenFolder, "OnOpenFolder"),
    EXPORT_CASE(BKC_OnOpenMail, "OnOpenMail"),
    EXPORT_CASE(BKC_OnEveryMinute, "OnEveryMinute"),
    EXPORT_CASE(BKC_OnOpenCompose, "OnOpenCompose"),
    EXPORT_CASE(BKC_OnOutgoing, "OnOutgoing"),
    EXPORT_CASE(BKC_OnKeyDispatch, "OnKeyDispatch"),
    EXPORT_CASE(BKC_OnRetrieve, "OnRetrieve"),
    EXPORT_CASE(BKC_OnSend, "OnSend"),
    EXPORT_CASE(BKC_OnFinishRetrieve, "OnFinishRetrieve"),
    EXPORT_CASE(BKC_OnPlugInSetup, "OnPlugInSetup"),
    EXPORT_CASE(BKC_OnPlugInInfo, "OnPlugInInfo"),
    EXPORT_CASE(BKC_OnDragDrop, "OnDragDrop"),
    EXPORT_CASE(BKC_OnBeforeFilter2, "OnBeforeFilter2"),
};

#undef EXPORT_CASE

TEST(Forwarding, EachExportCallsItsOperationOnceWithTheHostsArgumentsAndReturnsItsAnswer)
{
    LoadedPlugin plugin(ProgramFolder() + kRecordingPluginFile);
    ASSERT_TRUE(plugin.Loaded()) << GetLastError();
    auto recorded = plugin.Export<RecordedCallsProc>(kRecordExport);
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded()->Calls, 0);

    for (const ExportCase& c : kExports) {
        SCOPED_TRACE(c.Export);
        FARPROC address = GetProcAddress(plugin.Handle(), c.Export);
        ASSERT_NE(address, nullptr);
        const int calls = recorded()->Calls;
        const int answer = c.Call(address);
        const RecordedCall& record = *recorded();
        if (!c.Operation) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(record.Calls, calls) << "reached the logic";
            continue;
        }
        ASSERT_EQ(record.Calls, calls + 1) << "called no operation, or more than one";
        EXPECT_STREQ(record.Operation, c.Operation);
        EXPECT_EQ(answer, record.Answer);
        ASSERT_EQ(record.ArgumentCount, c.Arguments);
        for (int i = 0; i < c.Arguments; ++i)
            EXPECT_EQ(record.Arguments[i], kArguments[i]) << "argument " << i + 1;
    }
}

TEST(PluginLogicLayout, VirtualTableKeepsItsFixedOrder)
{
    // The destructor's two entries come first, at 0 and 1.
    ExpectSlots({
        { "OnPlugInInfo", SlotOf(&SPluginLogic::OnPlugInInfo), 2 },
        { "OnPlugInSetup", SlotOf(&SPluginLogic::OnPlugInSetup), 3 },
        { "OnStart", SlotOf(&SPluginLogic::OnStart), 4 },
        { "OnExit", SlotOf(&SPluginLogic::OnExit), 5 },
        { "OnOutgoing", SlotOf(&SPluginLogic::OnOutgoing), 6 },
        { "OnOpenFolder", SlotOf(&SPluginLogic::OnOpenFolder), 7 },
        { "OnOpenMail", SlotOf(&SPluginLogic::OnOpenMail), 8 },
        { "OnEveryMinute", SlotOf(&SPluginLogic::OnEveryMinute), 9 },
        { "OnOpenCompose", SlotOf(&SPluginLogic::OnOpenCompose), 10 },
        { "OnKeyDispatch", SlotOf(&SPluginLogic::OnKeyDispatch), 11 },
        { "OnRetrieve", SlotOf(&SPluginLogic::OnRetrieve), 12 },
        { "OnSend", SlotOf(&SPluginLogic::OnSend), 13 },
        { "OnFinishRetrieve", SlotOf(&SPluginLogic::OnFinishRetrieve), 14 },
        { "OnDragDrop", SlotOf(&SPluginLogic::OnDragDrop), 15 },
        { "OnBeforeFilter2", SlotOf(&SPluginLogic::OnBeforeFilter2), 16 },
    });
}

// The test program is the host; a table of its own binds to it.
TEST(HostApiTable, ASecondBindingAfterSuccessLooksNothingUpAndAsksNoVersion)
{
    HostApiTable table {};
    const int versionCalls = host::VersionCalls();
    ASSERT_EQ(table.Bind(), 1);
    EXPECT_EQ(host::VersionCalls(), versionCalls + 1);
    ASSERT_EQ(table.HostModule, GetModuleHandleA(nullptr));
    ASSERT_NE(table.BKA_Connect, nullptr);

    // With the entry fields cleared, any lookup shows as a field filled again.
    HostApiTable cleared {};
    cleared.HostModule = table.HostModule;
    table = cleared;
    EXPECT_EQ(table.Bind(), 1);
    EXPECT_EQ(host::VersionCalls(), versionCalls + 1) << "BKA_GetVersion was called again";
    EXPECT_EQ(std::memcmp(&table, &cleared, sizeof table), 0) << "entry points were looked up again";
}

} // namespace
