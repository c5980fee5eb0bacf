// The frame between the host and the logic, in a process that is a host: each
// export of the frame's test build reaches its own operation with the host's
// arguments in order and hands back its answer; a bound host table asks the
// host nothing more; and the shipped module's entry point calls nothing that
// the loader lock forbids, and looks the host's entry points up in their
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "frame/exports.h"
#include "frame/host_api_table.h"
#include "frame/plugin_logic.h"
#include "tests/common/call_recorder.h"
#include "tests/common/object_layout.h"
#include "tests/common/plugin_exports.h"
#include "tests/common/shared_libgcc.h"
#include "tests/modules/recording_logic.h"
#include "tools/harness/loaded_plugin.h"
#include "tools/harness/plugin_export.h"
#include "tools/harness/plugin_paths.h"
#include "tools/host/host_entry_points.h"

namespace {

// A number of its own in each place; the pointer arguments get them too.
constexpr HostArg kArguments[4] = { 0x10000001, 0x20000002, 0x30000003, 0x40000004 };

// The operation that an export reaches: its own name without "BKC_"; null for
// BKC_OnMenuInit, which answers by itself.
const char* OperationOf(const char* exportName)
{
    return std::strcmp(exportName, "BKC_OnMenuInit") == 0 ? nullptr : exportName + 4;
}

TEST(Forwarding, EachExportCallsItsOperationOnceWithTheHostsArgumentsAndReturnsItsAnswer)
{
    LoadedPlugin plugin(ProgramFolder() + kRecordingPluginFile);
    ASSERT_TRUE(plugin.Loaded()) << GetLastError();
    auto recorded = plugin.Export<RecordedCallsProc>(kRecordExport);
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded()->Calls, 0);

    for (const plugin_exports::Export& e : plugin_exports::kExports) {
        SCOPED_TRACE(e.Name);
        FARPROC address = GetProcAddress(plugin.Handle(), e.Name);
        ASSERT_NE(address, nullptr);
        const char* operation = OperationOf(e.Name);
        const int calls = recorded()->Calls;
        const int answer = e.Call(address, kArguments);
        const RecordedCall& record = *recorded();
        if (!operation) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(record.Calls, calls) << "reached the logic";
            continue;
        }
        ASSERT_EQ(record.Calls, calls + 1) << "called no operation, or more than one";
        EXPECT_STREQ(record.Operation, operation);
        EXPECT_EQ(answer, record.Answer);
        ASSERT_EQ(record.ArgumentCount, e.Arguments);
        for (int i = 0; i < e.Arguments; ++i)
            EXPECT_EQ(record.Arguments[i], kArguments[i]) << "argument " << i + 1;
    }
}

TEST(PluginLogicLayout, VirtualTableKeepsItsFixedOrder)
{
    // The destructor's two entries come first, at 0 and 1.
    ExpectPlaces({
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

// What the module may call while the loader holds its lock, from the advice
// for DLL entry points: kernel32 alone, and of it nothing that loads or frees
// a module, maps or opens a file, reads the registry or a profile, starts or
// ends a thread or a process, or waits for another thread. Besides, the heap
// and byte functions and the start-up calls of the module's C runtime: it is
// one of the module's own imports, set up by the loader before the module.
bool MayCallUnderTheLoaderLock(const std::string& call)
{
    static const char* const kForbiddenInKernel32[] = {
        "LoadLibraryA", "LoadLibraryW", "LoadLibraryExA", "LoadLibraryExW", "FreeLibrary",
        "FreeLibraryAndExitThread", "CreateFileA", "CreateFileW", "CreateFileMappingA", "CreateFileMappingW",
        "OpenFileMappingA", "OpenFileMappingW", "MapViewOfFile", "MapViewOfFileEx", "GetPrivateProfileStringA",
        "WritePrivateProfileStringA", "GetStringTypeA", "GetStringTypeW", "GetStringTypeExA",
        "GetStringTypeExW", "CreateThread", "ExitThread", "CreateProcessA", "CreateProcessW",
        "WaitForSingleObject", "WaitForSingleObjectEx", "WaitForMultipleObjects", "WaitForMultipleObjectsEx",
        "RegOpenKeyExA", "RegOpenKeyExW", "RegQueryValueExA", "RegQueryValueExW"
    };
    static const char* const kRuntime[] = {
        "malloc", "calloc", "realloc", "free", "memchr", "memcpy", "memmove", "memset", "strcmp", "strncmp",
        "strcpy", "strlen", "_initterm", "_lock", "_unlock"
    };
    auto among = [](const std::string& name, const auto& names) {
        return std::find(std::begin(names), std::end(names), name) != std::end(names);
    };
    const std::size_t bang = call.find('!');
    const std::string dll = call.substr(0, bang);
    const std::string name = call.substr(bang + 1);
    return (dll == "kernel32.dll" && !among(name, kForbiddenInKernel32)) || (dll == "msvcrt.dll" && among(name, kRuntime));
}

// The order in which the attach looks the host's entry points up: the 54
// required ones in the table's order, where the first that is missing ends
// the binding, then the five optional ones.
constexpr const char* kLookupOrder[] = {
    "BKA_GetVersion", "BKA_Command", "BKA_GetWindowHandles", "BKA_RegisterCommand", "BKA_RegisterUICallback",
    "BKA_GetDataFolder", "BKA_GetTempFolder", "BKA_GetTempFileName", "BKA_GetCurrentMailBox",
    "BKA_SetCurrentMailBox", "BKA_GetCurrentFolder", "BKA_SetCurrentFolder", "BKA_GetFolderDisplayName",
    "BKA_SetMessageText", "BKA_GetCurrentMail", "BKA_SetCurrentMail", "BKA_GetNextMail", "BKA_SetSel",
    "BKA_AppendMessage", "BKA_MoveSelectedMessages", "BKA_GetStatus", "BKA_ComposeMail", "BKA_GetCharSet",
    "BKA_GetSource", "BKA_SetSource", "BKA_GetHeader", "BKA_GetText", "BKA_SetText", "BKA_GetSpecifiedHeader",
    "BKA_SetSpecifiedHeader", "BKA_CompGetCharSet", "BKA_CompGetSource", "BKA_CompSetSource",
    "BKA_CompGetHeader", "BKA_CompGetSpecifiedHeader", "BKA_CompSetSpecifiedHeader", "BKA_CompGetText",
    "BKA_CompSetText", "BKA_CompAttachFile", "BKA_Alloc", "BKA_ReAlloc", "BKA_Free", "BKA_ISO_2022_JP",
    "BKA_ISO_2022_KR", "BKA_HZ_GB2312", "BKA_ISO_8859_2", "BKA_EUC_JP", "BKA_UTF_7", "BKA_UTF_8",
    "BKA_B64Convert", "BKA_QPConvert", "BKA_MIMEHeader", "BKA_SerializeRcpts", "BKA_Connect",
    // The optional ones.
    "BKA_SetStatus", "BKA_NextUnread", "BKA_ProcessMail", "BKA_GetSize", "BKA_MoveMessages"
};

int CountOf(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// The calls in order, a run of one call as one entry, for the reader.
std::string Listed(const std::vector<std::string>& calls)
{
    std::string listed;
    for (std::size_t i = 0, run = 1; i < calls.size(); i += run) {
        for (run = 1; i + run < calls.size() && calls[i + run] == calls[i]; ++run) { }
        listed += " " + calls[i] + (run > 1 ? " x" + std::to_string(run) : "");
    }
    return listed;
}

// The shipped module through the real loader, with every function it imports
// redirected through the recorder: the attach binds the host and reads no
// file; the version resource is read at the first BKC_OnPlugInInfo, once.
// The shared libgcc is loaded first, as another module may have loaded it: a
// module's start-up code may look for it, load it again and free it at detach.
TEST(EntryPoint, AttachCallsOnlyWhatTheLoaderLockAllowsAndTheFirstInfoReadsTheVersion)
{
    ASSERT_EQ(GetModuleHandleA(PluginPath().c_str()), nullptr) << "loaded before: the loader would not bind it again";
    LoadedPlugin libgcc(ProgramFolder() + kSharedLibgccFile);
    ASSERT_TRUE(libgcc.Loaded()) << GetLastError();
    CallRecorder recorder(PluginPath());
    ASSERT_EQ(recorder.Problem(), "");
    const int versionCalls = host::VersionCalls();
    auto plugin = std::make_unique<LoadedPlugin>(PluginPath());
    ASSERT_TRUE(plugin->Loaded()) << GetLastError();
    const CallRecorder::Image image = CallRecorder::ImageOf(plugin->Handle());

    const std::vector<std::string> attach = recorder.CallsFrom(image);
    EXPECT_EQ(host::VersionCalls(), versionCalls + 1) << "the attach did not bind the host";
    EXPECT_EQ(CountOf(attach, "kernel32.dll!GetProcAddress"), 59);
    // The names stay readable while the module is loaded: they are its own.
    std::vector<std::string> lookedUp;
    for (const void* name : recorder.SecondArguments(image, "kernel32.dll!GetProcAddress"))
        lookedUp.emplace_back(static_cast<const char*>(name));
    EXPECT_EQ(lookedUp, std::vector<std::string>(std::begin(kLookupOrder), std::end(kLookupOrder)));
    for (const std::string& call : attach)
        EXPECT_TRUE(MayCallUnderTheLoaderLock(call)) << call << " in the attach";
    std::printf("the attach calls%s\n", Listed(attach).c_str());

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("BKC_OnPlugInInfo call " + std::to_string(round));
        recorder.Clear();
        PlugInInfoRecord info;
        EXPECT_EQ(PLUGIN_EXPORT(*plugin, BKC_OnPlugInInfo)(&info), 0);
        const std::vector<std::string> calls = recorder.CallsFrom(image);
        EXPECT_EQ(CountOf(calls, "version.dll!GetFileVersionInfoSizeA"), round == 1 ? 1 : 0);
        EXPECT_EQ(CountOf(calls, "version.dll!GetFileVersionInfoA"), round == 1 ? 1 : 0);
    }

    recorder.Clear();
    plugin.reset();
    const std::vector<std::string> detach = recorder.CallsFrom(image);
    for (const std::string& call : detach)
        EXPECT_TRUE(MayCallUnderTheLoaderLock(call)) << call << " in the detach";
    std::printf("FreeLibrary's detach calls%s\n", Listed(detach).c_str());
}

} // namespace
