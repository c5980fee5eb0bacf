// The real module in a process that is a host, driven the way a host may
// drive it: every callback in any order with the host's kinds of arguments,
// the first BKC_OnPlugInInfo on several threads at once, construction and the
// first use running out of memory (with a shared libgcc in the process too),
// process exit, and thousands of loads and unloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/exports.h"
#include "frame/proc_address.h"
#include "tests/common/ansi_text.h"
#include "tests/common/call_recorder.h"
#include "tests/common/canary_text.h"
#include "tests/common/child_process.h"
#include "tests/common/exit_report.h"
#include "tests/common/failing_allocation.h"
#include "tests/common/plugin_exports.h"
#include "tests/common/plugin_identity.h"
#include "tests/common/process_resources.h"
#include "tests/common/shared_libgcc.h"
#include "tools/harness/loaded_plugin.h"
#include "tools/harness/plugin_export.h"
#include "tools/harness/plugin_paths.h"
#include "tools/host/host_entry_points.h"

namespace {

constexpr char kReceipt[] = "From: a@example.jp\r\nSender: <>\r\nSubject: Read Receipt for \"x\"\r\n\r\nbody\r\n";
constexpr char kReceiptWithoutSender[] = "From: a@example.jp\r\nSubject: Read Receipt for \"x\"\r\n\r\nbody\r\n";

// A host record with guard bytes after it.
struct GuardedInfo {
    PlugInInfoRecord Info;
    unsigned char Guard[32];
};

// A field that the module wrote ends within its capacity.
bool LeftWhole(const char* field, int capacity)
{
    bool untouched = true;
    for (int i = 0; i < capacity; ++i)
        untouched = untouched && field[i] == 0x5A;
    return untouched || std::memchr(field, '\0', capacity) != nullptr;
}

struct HostCall {
    const char* Name;
    std::function<int(const LoadedPlugin&)> Call;
};

// Every export with arguments of the kinds a host passes: its windows, a menu,
// a mail's identifier, key codes, drag-and-drop flags, and zeros.
std::vector<HostCall> HostCalls()
{
    static HMENU menu = CreatePopupMenu();
    static char mailId[] = "C:\\Mail\\user\\1a2b3c4d.mb\\Inbox\\00000001.msg";
    static char folder[] = "1a2b3c4d.mb\\Inbox\\";
    const HostArg window = reinterpret_cast<HostArg>(host::MainWindow());
    const HostArg menuArg = reinterpret_cast<HostArg>(menu);
    const HostArg mailArg = reinterpret_cast<HostArg>(mailId);
    const HostArg folderArg = reinterpret_cast<HostArg>(folder);
    return {
        { "BKC_OnMenuInit", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnMenuInit)(window, menuArg, 1); } },
        { "BKC_OnMenuInit zeros", [](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnMenuInit)(0, 0, 0); } },
        { "BKC_OnOpenFolder", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnOpenFolder)(folderArg); } },
        { "BKC_OnOpenMail", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnOpenMail)(mailArg); } },
        { "BKC_OnOpenMail zero", [](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnOpenMail)(0); } },
        { "BKC_OnEveryMinute", [](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnEveryMinute)(); } },
        { "BKC_OnOpenCompose", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnOpenCompose)(window, 3); } },
        { "BKC_OnOutgoing", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnOutgoing)(window, 0); } },
        { "BKC_OnKeyDispatch", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnKeyDispatch)(window, VK_F5, 0x0004); } },
        { "BKC_OnRetrieve", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnRetrieve)(mailArg, mailArg); } },
        { "BKC_OnRetrieve zeros", [](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnRetrieve)(0, 0); } },
        { "BKC_OnFinishRetrieve", [](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnFinishRetrieve)(12); } },
        { "BKC_OnPlugInSetup", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnPlugInSetup)(window); } },
        { "BKC_OnDragDrop", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnDragDrop)(folderArg, mailArg, 1, 2); } },
        { "BKC_OnBeforeFilter2", [=](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnBeforeFilter2)(mailArg, folderArg, 0, 0); } },
        { "BKC_OnBeforeFilter2 zeros", [](const LoadedPlugin& p) { return PLUGIN_EXPORT(p, BKC_OnBeforeFilter2)(0, 0, 0, 0); } }
    };
}

// Every callback answers 0, and OnSend and OnPlugInInfo keep to what they are
// given: an inert module changes nothing, an active one rewrites the receipt
// and leaves each field of the record terminated. Returns whether it was active.
bool CallEveryExport(const LoadedPlugin& plugin)
{
    for (const HostCall& call : HostCalls()) {
        SCOPED_TRACE(call.Name);
        EXPECT_EQ(call.Call(plugin), 0);
    }

    CanaryText text(kReceipt);
    EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnSend)(text.Data()), 0);
    EXPECT_EQ(text.WrittenPastTheText(), "");
    const std::string left = text.Text();
    const bool active = left == kReceiptWithoutSender;
    EXPECT_TRUE(active || left == kReceipt) << left;

    GuardedInfo guarded;
    std::memset(&guarded, 0x5A, sizeof guarded);
    GuardedInfo untouched = guarded;
    EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnPlugInInfo)(&guarded.Info), 0);
    EXPECT_EQ(std::memcmp(guarded.Guard, untouched.Guard, sizeof guarded.Guard), 0) << "written past the record";
    if (active) {
        const PlugInInfoRecord& info = guarded.Info;
        EXPECT_TRUE(LeftWhole(info.Name, kInfoFieldCapacity));
        EXPECT_TRUE(LeftWhole(info.Vendor, kInfoFieldCapacity));
        EXPECT_TRUE(LeftWhole(info.Version, kInfoFieldCapacity));
        EXPECT_TRUE(LeftWhole(info.Description, kInfoDescriptionCapacity));
    } else {
        EXPECT_EQ(std::memcmp(&guarded, &untouched, sizeof guarded), 0) << "an inert module wrote the record";
    }
    return active;
}

// The host's calls above, with BKC_OnStart, BKC_OnExit, BKC_OnSend and
// BKC_OnPlugInInfo, which the tests call apart, reach every callback.
TEST(ActiveModule, TheHostsCallsReachEveryCallback)
{
    const std::vector<HostCall> calls = HostCalls();
    for (const plugin_exports::Export& e : plugin_exports::kExports) {
        const std::string name = e.Name;
        if (name == "BKC_OnStart" || name == "BKC_OnExit" || name == "BKC_OnSend" || name == "BKC_OnPlugInInfo")
            continue;
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const HostCall& call) {
            return std::string(call.Name).rfind(name, 0) == 0;
        })) << name
            << " is not called";
    }
}

TEST(ActiveModule, AnswersEveryCallbackBeforeStartAfterExitAndAgain)
{
    LoadedPlugin plugin(PluginPath());
    ASSERT_TRUE(plugin.Loaded()) << GetLastError();
    auto start = PLUGIN_EXPORT(plugin, BKC_OnStart);
    auto exit = PLUGIN_EXPORT(plugin, BKC_OnExit);

    {
        SCOPED_TRACE("before BKC_OnStart");
        EXPECT_TRUE(CallEveryExport(plugin));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("started, round " + std::to_string(round));
        EXPECT_EQ(start(), 0);
        EXPECT_TRUE(CallEveryExport(plugin));
        EXPECT_TRUE(CallEveryExport(plugin));
        EXPECT_EQ(exit(), 0);
        SCOPED_TRACE("after BKC_OnExit");
        EXPECT_TRUE(CallEveryExport(plugin));
        EXPECT_EQ(exit(), 0);
    }
}

// What a run of loads and unloads may leave behind: no handle, no TLS index,
// under 8 heap bytes a load (a real leak is a block a load, the heap's own
// bookkeeping a few bytes now and then), and committed memory, which grows in
// pages, within 16 pages.
void ExpectNothingLeft(const ProcessResources& before, const ProcessResources& after, int loads)
{
    SCOPED_TRACE(testing::PrintToString(before) + " -> " + testing::PrintToString(after));
    EXPECT_EQ(after.Handles, before.Handles);
    EXPECT_EQ(after.NextTlsIndex, before.NextTlsIndex);
    EXPECT_LT(after.HeapBytes, before.HeapBytes + loads * 8);
    EXPECT_LT(after.PrivateBytes, before.PrivateBytes + 16 * 4096);
}

// The module built with an operator new that runs out at allocation N.
class FailingConstruction : public testing::Test {
protected:
    static void FailFrom(unsigned long allocation)
    {
        SetEnvironmentVariableA(kFailAllocationVariable, std::to_string(allocation).c_str());
    }
    void TearDown() override { SetEnvironmentVariableA(kFailAllocationVariable, nullptr); }

    static std::string Path() { return ProgramFolder() + kFailingPluginFile; }

    static DWORD WINAPI LoadOnThisThread(LPVOID module)
    {
        *static_cast<HMODULE*>(module) = LoadLibraryA(Path().c_str());
        return 0;
    }

    // Settles the process with a few loads, then measures `loads` more.
    static void ExpectLoadsLeaveNothing(int loads, const std::function<void()>& load)
    {
        for (int i = 0; i < 20; ++i)
            load();
        const ProcessResources before = ProcessResources::Now();
        for (int i = 0; i < loads && !HasFatalFailure(); ++i)
            load();
        ExpectNothingLeft(before, ProcessResources::Now(), loads);
    }

    // Loads the module whose construction fails, checks it inert, frees it.
    static void LoadFailing()
    {
        LoadedPlugin plugin(Path());
        ASSERT_TRUE(plugin.Loaded()) << GetLastError();
        char text[] = "Sender: <>\r\nSubject: Read Receipt for x\r\n";
        ASSERT_EQ(PLUGIN_EXPORT(plugin, BKC_OnSend)(text), 0);
        ASSERT_EQ(std::strncmp(text, "Sender: <>", 10), 0) << "the construction did not fail";
    }

    // Loads the module, checks that it is active and that its first
    // BKC_OnPlugInInfo fails and leaves the record alone, frees it.
    static void LoadFailingRead()
    {
        LoadedPlugin plugin(Path());
        ASSERT_TRUE(plugin.Loaded()) << GetLastError();
        char text[] = "Sender: <>\r\nSubject: Read Receipt for x\r\n";
        ASSERT_EQ(PLUGIN_EXPORT(plugin, BKC_OnSend)(text), 0);
        ASSERT_NE(std::strncmp(text, "Sender: <>", 10), 0) << "the construction failed";
        PlugInInfoRecord info;
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_EQ(PLUGIN_EXPORT(plugin, BKC_OnPlugInInfo)(&info), 0);
        ASSERT_EQ(info.Name[0], 0x5A) << "the read did not fail";
    }

    // The first allocation that the construction does not make: with memory
    // running out from there, the module is active and the read fails.
    static unsigned long FirstAllocationOfTheRead()
    {
        for (unsigned long allocation = 1; allocation <= 64; ++allocation) {
            FailFrom(allocation);
            LoadedPlugin plugin(Path());
            char text[] = "Sender: <>\r\nSubject: Read Receipt for x\r\n";
            if (plugin.Loaded() && PLUGIN_EXPORT(plugin, BKC_OnSend)(text) == 0 && std::strncmp(text, "Sender: <>", 10) != 0)
                return allocation;
        }
        return 0;
    }

    // Memory runs out at the first allocation of the attach, then at each
    // later one: first those of the construction, which leave the module
    // inert, then those of the version resource's read at the first
    // BKC_OnPlugInInfo, which leave the record as an inert module leaves it;
    // until both need fewer.
    static void ExpectEachFailedAllocationToLeaveTheModuleInertOrTheRecordUntouched();
};

void FailingConstruction::ExpectEachFailedAllocationToLeaveTheModuleInertOrTheRecordUntouched()
{
    constexpr unsigned long kMostAllocations = 64;
    unsigned long constructed = 0; // the first allocation that the construction did not need
    unsigned long allocation = 1;
    for (; allocation <= kMostAllocations; ++allocation) {
        SCOPED_TRACE("memory runs out at allocation " + std::to_string(allocation));
        FailFrom(allocation);
        int versionCalls = host::VersionCalls();
        int windowCalls = host::WindowHandleCalls();
        LoadedPlugin plugin(Path());
        ASSERT_TRUE(plugin.Loaded()) << GetLastError();
        auto liveBlocks = plugin.Export<LiveBlocksProc>(kLiveBlocksExport);
        ASSERT_NE(liveBlocks, nullptr);
        // Before any callback: a block counted here is one the failed construction left.
        const long left = liveBlocks();
        EXPECT_EQ(host::VersionCalls(), versionCalls + 1) << "the host was not bound before construction";

        GuardedInfo guarded;
        std::memset(&guarded, 0x5A, sizeof guarded);
        const GuardedInfo untouched = guarded;
        EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnPlugInInfo)(&guarded.Info), 0);
        const bool filled = std::memcmp(&guarded, &untouched, sizeof guarded) != 0;
        const long leftByTheRead = liveBlocks() - left;

        bool active = CallEveryExport(plugin);
        EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnStart)(), 0);
        EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnExit)(), 0);
        if (!active) {
            EXPECT_FALSE(filled) << "an inert module wrote the record";
            EXPECT_EQ(left, 0) << "blocks of the failed construction were not freed";
            EXPECT_EQ(host::WindowHandleCalls(), windowCalls) << "an inert module asked for the windows";
            continue;
        }
        if (!constructed) {
            constructed = allocation;
            EXPECT_GT(left, 0) << "the count does not see the logic object's blocks";
            std::printf("the construction makes %lu allocations\n", constructed - 1);
        }
        if (filled) {
            EXPECT_STRNE(guarded.Info.Name, "") << "the version resource was not read";
            std::printf("the first BKC_OnPlugInInfo makes %lu allocations\n", allocation - constructed);
            break;
        }
        EXPECT_EQ(leftByTheRead, 0) << "blocks of the failed read were not freed";
    }
    EXPECT_GT(constructed, 1u) << "the construction allocates nothing that could fail";
    EXPECT_GT(allocation, constructed) << "the version read allocates nothing that could fail";
    EXPECT_LE(allocation, kMostAllocations) << "the record was never filled";
}

TEST_F(FailingConstruction, EachFailedAllocationLeavesTheModuleInertOrTheRecordUntouchedAndNothingAllocated)
{
    ExpectEachFailedAllocationToLeaveTheModuleInertOrTheRecordUntouched();
}

// Another module of the host's process has loaded the shared libgcc, whose
// unwinder a module's start-up code may hand its unwind tables to: a failure
// must need none of it.
TEST_F(FailingConstruction, EachFailedAllocationEndsTheSameWithASharedLibgccLoadedFirst)
{
    LoadedPlugin libgcc(ProgramFolder() + kSharedLibgccFile);
    ASSERT_TRUE(libgcc.Loaded()) << GetLastError();
    ExpectEachFailedAllocationToLeaveTheModuleInertOrTheRecordUntouched();
}

// Each load's attach fails an allocation: whatever it made goes with the module.
TEST_F(FailingConstruction, RepeatedFailuresLeaveNothingBehind)
{
    FailFrom(1);
    ExpectLoadsLeaveNothing(500, LoadFailing);
}

// Each load's first BKC_OnPlugInInfo fails an allocation on the host's thread,
// outside the loader lock: whatever it made goes with the module.
TEST_F(FailingConstruction, RepeatedFailedReadsLeaveNothingBehind)
{
    const unsigned long allocation = FirstAllocationOfTheRead();
    ASSERT_GT(allocation, 1u) << "the construction never succeeded, or allocates nothing";
    FailFrom(allocation);
    ExpectLoadsLeaveNothing(500, LoadFailingRead);
}

// The thread whose attach failed ends while the module stays loaded: its
// values go with the thread.
TEST_F(FailingConstruction, ThreadThatLoadedTheModuleEndsBeforeTheUnload)
{
    FailFrom(1);
    // A bare Win32 thread: the test program's own thread library keeps state
    // of its own across threads.
    ExpectLoadsLeaveNothing(200, [] {
        HMODULE module = nullptr;
        OwnedHandle thread(CreateThread(nullptr, 0, LoadOnThisThread, &module, 0, nullptr));
        ASSERT_TRUE(thread.Valid());
        WaitForSingleObject(thread.Get(), INFINITE);
        thread.Close();
        ASSERT_NE(module, nullptr);
        FreeLibrary(module);
    });
}

// The whole record of the plug-in's own version resource.
void ExpectIdentity(const PlugInInfoRecord& info)
{
    EXPECT_EQ(std::string(info.Name), Ansi(identity::kProductName));
    EXPECT_STREQ(info.Vendor, identity::kCompanyName);
    EXPECT_STREQ(info.Version, identity::kVersion);
    EXPECT_EQ(std::string(info.Description), Ansi(identity::kComments));
}

// GetFileVersionInfoSizeA as the plug-in sees it: counted, and holding its
// first caller while the test has an event set for it.
volatile LONG g_sizeCalls;
HANDLE g_heldInside; // set when the first caller is held; null: none is held
HANDLE g_letGo;      // set by the test to let it go on
FARPROC g_versionInfoSize;

DWORD WINAPI CountedVersionInfoSize(LPCSTR path, LPDWORD handle)
{
    if (InterlockedIncrement(&g_sizeCalls) == 1 && g_heldInside) {
        SetEvent(g_heldInside);
        WaitForSingleObject(g_letGo, 60000);
    }
    return ProcAddressAs<decltype(&GetFileVersionInfoSizeA)>(g_versionInfoSize)(path, handle);
}

// One host thread's BKC_OnPlugInInfo, once its start is set.
struct InfoCaller {
    const LoadedPlugin* Plugin;
    HANDLE Start;
    PlugInInfoRecord Info;
    int Answer;

    static DWORD WINAPI Run(LPVOID self)
    {
        auto* caller = static_cast<InfoCaller*>(self);
        WaitForSingleObject(caller->Start, INFINITE);
        caller->Answer = PLUGIN_EXPORT(*caller->Plugin, BKC_OnPlugInInfo)(&caller->Info);
        return 0;
    }
};

// The shipped module, loaded while the version functions' size call is counted.
class FirstReadOnThreads : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetModuleHandleA(PluginPath().c_str()), nullptr) << "loaded before: the loader would not bind it again";
        ASSERT_TRUE(Version.Loaded());
        Redirect = std::make_unique<ExportRedirect>("version.dll", "GetFileVersionInfoSizeA",
            reinterpret_cast<const void*>(&CountedVersionInfoSize));
        ASSERT_TRUE(Redirect->Done());
        g_versionInfoSize = Redirect->Original();
        g_sizeCalls = 0;
    }
    void TearDown() override { g_heldInside = g_letGo = nullptr; }

    static OwnedHandle Event() { return OwnedHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr)); }
    static void Begin(InfoCaller& caller, OwnedHandle& thread)
    {
        std::memset(&caller.Info, 0x5A, sizeof caller.Info);
        caller.Answer = -1;
        *thread.Receive() = CreateThread(nullptr, 0, &InfoCaller::Run, &caller, 0, nullptr);
        ASSERT_TRUE(thread.Valid()) << GetLastError();
    }

    LoadedPlugin Version { "version.dll" }; // stays while its export is redirected
    std::unique_ptr<ExportRedirect> Redirect;
};

// One caller held inside the read of the version resource: a second one
// waits for that read instead of making its own, and both get the whole record.
TEST_F(FirstReadOnThreads, ASecondCallerWaitsForTheReadUnderWayAndBothGetTheWholeRecord)
{
    LoadedPlugin plugin(PluginPath());
    ASSERT_TRUE(plugin.Loaded()) << GetLastError();
    const OwnedHandle inside = Event(), letGo = Event(), start = Event();
    g_heldInside = inside.Get();
    g_letGo = letGo.Get();
    SetEvent(start.Get());
    InfoCaller first { &plugin, start.Get(), {}, 0 }, second { &plugin, start.Get(), {}, 0 };
    OwnedHandle firstThread, secondThread;
    ASSERT_NO_FATAL_FAILURE(Begin(first, firstThread));
    ASSERT_EQ(WaitForSingleObject(inside.Get(), 60000), WAIT_OBJECT_0) << "the first caller read no version";
    ASSERT_NO_FATAL_FAILURE(Begin(second, secondThread));
    // Had it read the version on its own, it would be done by now.
    EXPECT_NE(WaitForSingleObject(secondThread.Get(), 500), WAIT_OBJECT_0)
        << "the second caller did not wait for the first one's read";
    SetEvent(letGo.Get());
    WaitForSingleObject(firstThread.Get(), INFINITE);
    WaitForSingleObject(secondThread.Get(), INFINITE);

    EXPECT_EQ(g_sizeCalls, 1) << "the version resource was read more than once";
    for (const InfoCaller* caller : { &first, &second }) {
        SCOPED_TRACE(caller == &first ? "the first caller" : "the second caller");
        EXPECT_EQ(caller->Answer, 0);
        ExpectIdentity(caller->Info);
    }
}

// Callers let go together on a fresh load, again and again, with nothing to
// order them: the version resource is read once a load, and each caller gets
// the whole record.
TEST_F(FirstReadOnThreads, CallersLetGoTogetherReadTheVersionOnceAndEachGetsTheWholeRecord)
{
    constexpr int kLoads = 40;
    constexpr int kMostThreads = 8;
    for (int threads : { 2, 4, kMostThreads }) {
        for (int load = 1; load <= kLoads && !HasFailure(); ++load) {
            SCOPED_TRACE(std::to_string(threads) + " threads, load " + std::to_string(load));
            g_sizeCalls = 0;
            LoadedPlugin plugin(PluginPath());
            ASSERT_TRUE(plugin.Loaded()) << GetLastError();
            const OwnedHandle start = Event();
            InfoCaller callers[kMostThreads];
            OwnedHandle running[kMostThreads];
            for (int i = 0; i < threads; ++i) {
                callers[i] = { &plugin, start.Get(), {}, 0 };
                ASSERT_NO_FATAL_FAILURE(Begin(callers[i], running[i]));
            }
            SetEvent(start.Get());
            for (int i = 0; i < threads; ++i)
                WaitForSingleObject(running[i].Get(), INFINITE);
            EXPECT_EQ(g_sizeCalls, 1);
            for (int i = 0; i < threads; ++i) {
                SCOPED_TRACE("thread " + std::to_string(i + 1));
                EXPECT_EQ(callers[i].Answer, 0);
                ExpectIdentity(callers[i].Info);
            }
        }
    }
}

// msvcrt's allocation functions as the plug-in sees them: each fails while
// the heap is exhausted, and asks the real one otherwise.
bool g_heapExhausted;
FARPROC g_malloc, g_calloc, g_realloc;

void* __cdecl ExhaustedMalloc(std::size_t size)
{
    return g_heapExhausted ? nullptr : ProcAddressAs<void*(__cdecl*)(std::size_t)>(g_malloc)(size);
}

void* __cdecl ExhaustedCalloc(std::size_t count, std::size_t size)
{
    return g_heapExhausted ? nullptr : ProcAddressAs<void*(__cdecl*)(std::size_t, std::size_t)>(g_calloc)(count, size);
}

void* __cdecl ExhaustedRealloc(void* block, std::size_t size)
{
    return g_heapExhausted ? nullptr : ProcAddressAs<void*(__cdecl*)(void*, std::size_t)>(g_realloc)(block, size);
}

// The shipped module, bound to those while the test lives: not only its
// operator new but malloc itself fails, as in a host whose memory is gone.
class ExhaustedHeap : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetModuleHandleA(PluginPath().c_str()), nullptr) << "loaded before: the loader would not bind it again";
        ASSERT_TRUE(Version.Loaded());
        ASSERT_TRUE(Malloc.Done() && Calloc.Done() && Realloc.Done());
        g_malloc = Malloc.Original();
        g_calloc = Calloc.Original();
        g_realloc = Realloc.Original();
    }
    void TearDown() override { g_heapExhausted = false; }

    LoadedPlugin Version { "version.dll" }; // loaded before the heap runs out
    ExportRedirect Malloc { "msvcrt.dll", "malloc", reinterpret_cast<const void*>(&ExhaustedMalloc) };
    ExportRedirect Calloc { "msvcrt.dll", "calloc", reinterpret_cast<const void*>(&ExhaustedCalloc) };
    ExportRedirect Realloc { "msvcrt.dll", "realloc", reinterpret_cast<const void*>(&ExhaustedRealloc) };
};

// The heap gone from the attach on leaves the module loaded and inert; gone
// from the first BKC_OnPlugInInfo on, it leaves the record untouched, and
// once there is memory again the next call fills it. The same with the
// shared libgcc loaded first, whose unwinder a throw would end in.
TEST_F(ExhaustedHeap, AtTheAttachTheModuleIsInertAndAtTheFirstReadTheRecordUntouched)
{
    for (bool withLibgcc : { false, true }) {
        for (bool fromTheAttach : { true, false }) {
            SCOPED_TRACE(std::string(fromTheAttach ? "from the attach" : "from the first read")
                + (withLibgcc ? ", shared libgcc loaded" : ""));
            std::unique_ptr<LoadedPlugin> libgcc;
            if (withLibgcc) {
                libgcc = std::make_unique<LoadedPlugin>(ProgramFolder() + kSharedLibgccFile);
                ASSERT_TRUE(libgcc->Loaded()) << GetLastError();
            }
            g_heapExhausted = fromTheAttach;
            LoadedPlugin plugin(PluginPath());
            ASSERT_TRUE(plugin.Loaded()) << GetLastError();
            g_heapExhausted = true;

            char text[sizeof kReceipt];
            std::memcpy(text, kReceipt, sizeof kReceipt);
            EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnSend)(text), 0);
            EXPECT_EQ(std::strcmp(text, kReceiptWithoutSender) == 0, !fromTheAttach) << "active or inert as it should not be";
            GuardedInfo guarded;
            std::memset(&guarded, 0x5A, sizeof guarded);
            const GuardedInfo untouched = guarded;
            EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnPlugInInfo)(&guarded.Info), 0);
            EXPECT_EQ(std::memcmp(&guarded, &untouched, sizeof guarded), 0) << "the record was written";

            g_heapExhausted = false;
            if (!fromTheAttach) {
                EXPECT_EQ(PLUGIN_EXPORT(plugin, BKC_OnPlugInInfo)(&guarded.Info), 0);
                ExpectIdentity(guarded.Info);
            }
        }
    }
}

// What the child below keeps to the end, for its report after the plug-in's
// process-exit detach: the calls that the detach makes come in then.
HMODULE g_exitReporter;
CallRecorder* g_exitRecorder;
CallRecorder::Image g_pluginImage;
LiveBlocksProc g_liveBlocks;

void ReportTheProcessExit()
{
    std::string calls;
    for (const std::string& call : g_exitRecorder->CallsFrom(g_pluginImage))
        calls += " " + call;
    std::printf("blocks live after the process-exit detach: %ld\nthe process-exit detach calls:%s\n", g_liveBlocks(),
        calls.c_str());
    std::fflush(stdout);
}

// Run by the test below as a program of its own: the plug-in built with the
// counting allocator, used, and the process ended on this thread while the
// module is loaded (or after it is freed), with the other threads still
// running; the reporter, loaded first, reports after the plug-in's detach.
void UseThePluginAndEndTheProcess(bool freeFirst)
{
    // Never freed: the process ends inside this function.
    g_exitReporter = LoadLibraryA((ProgramFolder() + kExitReporterFile).c_str());
    ASSERT_NE(g_exitReporter, nullptr) << GetLastError();
    auto setReport = ProcAddressAs<SetExitReportProc>(GetProcAddress(g_exitReporter, kSetExitReportExport));
    ASSERT_NE(setReport, nullptr);
    const std::string path = ProgramFolder() + kFailingPluginFile;
    g_exitRecorder = new CallRecorder(path);
    ASSERT_EQ(g_exitRecorder->Problem(), "");

    // Destroyed only when freed first.
    auto plugin = std::make_unique<LoadedPlugin>(path);
    ASSERT_TRUE(plugin->Loaded()) << GetLastError();
    g_pluginImage = CallRecorder::ImageOf(plugin->Handle());
    g_liveBlocks = plugin->Export<LiveBlocksProc>(kLiveBlocksExport);
    ASSERT_NE(g_liveBlocks, nullptr);
    ASSERT_TRUE(CallEveryExport(*plugin)) << "the module is inert";
    ASSERT_EQ(PLUGIN_EXPORT(*plugin, BKC_OnStart)(), 0);
    std::printf("blocks live at the end: %ld\n", g_liveBlocks());
    std::fflush(stdout);
    if (freeFirst)
        plugin.reset();
    else
        setReport(&ReportTheProcessExit);
    g_exitRecorder->Clear();
    ExitProcess(0);
}

// The child's two tests exist only in a child that the test below runs, which
// it tells by this variable: no list of the program's tests shows them.
constexpr char kProcessExitChildVariable[] = "ORVANE_PROCESS_EXIT_CHILD";

class ProcessExitChild : public testing::Test {
public:
    explicit ProcessExitChild(bool freeFirst)
        : FreeFirst(freeFirst)
    {
    }
    void TestBody() override { UseThePluginAndEndTheProcess(FreeFirst); }

private:
    bool FreeFirst;
};

// NOLINTNEXTLINE(cert-err58-cpp): registered before main, as every test is
const bool g_processExitChild = [] {
    char set[2];
    if (!GetEnvironmentVariableA(kProcessExitChildVariable, set, sizeof set))
        return false;
    for (bool freeFirst : { false, true }) {
        testing::RegisterTest("ProcessExit", freeFirst ? "ChildFreesThePluginThenEnds" : "ChildEndsWithThePluginLoaded",
            nullptr, nullptr, __FILE__, __LINE__, [freeFirst] { return new ProcessExitChild(freeFirst); });
    }
    return true;
}();

// The number after `label` on a line of its own in `output`, or -1.
long NumberAfter(const std::string& output, const std::string& label)
{
    const std::size_t at = output.find(label);
    return at == std::string::npos ? -1 : std::strtol(output.c_str() + at + label.size(), nullptr, 10);
}

// At process exit the system takes the memory back, and the other threads
// have been ended wherever they were: neither the module nor its runtime
// runs, and the detach calls nothing but what the loader's TLS callbacks of
// the runtime do on their own critical section. FreeLibrary frees
// everything, which shows that the count sees the frees.
TEST(ProcessExit, TheDetachRunsNothingOfTheModuleWhileFreeLibraryFreesEverything)
{
    static const std::string kTlsCallbackCalls[] = { "kernel32.dll!EnterCriticalSection",
        "kernel32.dll!LeaveCriticalSection", "kernel32.dll!DeleteCriticalSection" };
    SetEnvironmentVariableA(kReportDetachVariable, "1");
    SetEnvironmentVariableA(kProcessExitChildVariable, "1");
    for (const char* child : { "ChildEndsWithThePluginLoaded", "ChildFreesThePluginThenEnds" }) {
        SCOPED_TRACE(child);
        char program[MAX_PATH];
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        const ChildRun run = RunChild(std::string("\"") + program + "\" --gtest_filter=ProcessExit." + child);
        ASSERT_TRUE(run.Finished) << run.Output;
        SCOPED_TRACE("the child ended with " + std::to_string(run.ExitCode));
        const long atTheEnd = NumberAfter(run.Output, "blocks live at the end: ");
        const long afterFreeLibrary = NumberAfter(run.Output, "blocks live after the detach: ");
        const long afterTheExit = NumberAfter(run.Output, "blocks live after the process-exit detach: ");
        ASSERT_GT(atTheEnd, 0) << run.Output;
        if (std::string(child) == "ChildFreesThePluginThenEnds") {
            EXPECT_EQ(afterFreeLibrary, 0) << run.Output;
            continue;
        }
        EXPECT_EQ(afterTheExit, atTheEnd) << run.Output;
        EXPECT_EQ(afterFreeLibrary, -1) << "the runtime ran the module's destructors: " << run.Output;
        const std::string label = "the process-exit detach calls:";
        const std::size_t at = run.Output.find(label);
        ASSERT_NE(at, std::string::npos) << run.Output;
        const std::string line = run.Output.substr(at + label.size(), run.Output.find('\n', at) - at - label.size());
        std::printf("the process-exit detach calls:%s\n", line.c_str());
        std::istringstream calls(line);
        for (std::string call; calls >> call;) {
            EXPECT_NE(std::find(std::begin(kTlsCallbackCalls), std::end(kTlsCallbackCalls), call), std::end(kTlsCallbackCalls))
                << call << " at process exit";
        }
    }
    SetEnvironmentVariableA(kProcessExitChildVariable, nullptr);
    SetEnvironmentVariableA(kReportDetachVariable, nullptr);
}

// What a host that enables and disables its plug-ins does to the module.
TEST(LoadUnloadCycles, LeaveHandlesMemoryAndTlsFlat)
{
    constexpr int kWarmUp = 50;
    constexpr int kCycles = 2000;
    int failedAt = 0;
    auto cycle = [&](int number) {
        LoadedPlugin plugin(PluginPath());
        char text[sizeof kReceipt];
        std::memcpy(text, kReceipt, sizeof kReceipt);
        PlugInInfoRecord info;
        bool ok = plugin.Loaded()
            && PLUGIN_EXPORT(plugin, BKC_OnStart)() == 0
            && PLUGIN_EXPORT(plugin, BKC_OnSend)(text) == 0
            && PLUGIN_EXPORT(plugin, BKC_OnPlugInInfo)(&info) == 0
            && PLUGIN_EXPORT(plugin, BKC_OnExit)() == 0
            && std::strcmp(text, kReceiptWithoutSender) == 0;
        if (!ok && !failedAt)
            failedAt = number;
    };

    for (int i = 1; i <= kWarmUp; ++i)
        cycle(i);
    const ProcessResources before = ProcessResources::Now();
    DWORD started = GetTickCount();
    // Looked at on the way too: a TLS index lost a load ends the process near
    // the 1,086th load, before any report.
    for (int i = 1; i <= kCycles && !failedAt; ++i) {
        cycle(kWarmUp + i);
        const ProcessResources now = i % 250 ? before : ProcessResources::Now();
        if (now.Handles != before.Handles || now.NextTlsIndex != before.NextTlsIndex)
            break;
    }
    DWORD elapsed = GetTickCount() - started;
    const ProcessResources after = ProcessResources::Now();

    EXPECT_EQ(failedAt, 0) << "load " << failedAt << " failed (" << GetLastError() << "); " << after;
    ExpectNothingLeft(before, after, kCycles);
    std::printf("%d cycles in %lu ms: %s -> %s\n", kCycles, elapsed,
        testing::PrintToString(before).c_str(), testing::PrintToString(after).c_str());
}

} // namespace
