// The real Orvane.dll in a process that exports the host's entry points, so
// that it binds and becomes active, driven through its exports.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "frame/exports.h"
#include "tests/common/canary_text.h"
#include "tests/common/plugin_exports.h"
#include "tests/common/receipt_cases.h"
#include "tools/harness/loaded_plugin.h"
#include "tools/harness/plugin_export.h"
#include "tools/harness/plugin_paths.h"
#include "tools/host/host_entry_points.h"

// Calls onSend(text) with the stack pointer `skew` bytes below a 16-byte
// boundary, as a host built by another compiler may: Windows promises only 4.
extern "C" int CallWithSkewedStack(decltype(&BKC_OnSend) onSend, char* text, int skew);
asm(R"(
    .text
    .globl _CallWithSkewedStack
_CallWithSkewedStack:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    subl 16(%ebp), %esp
    pushl 12(%ebp)
    calll *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    retl
)");

namespace {

constexpr int kDirectCall = -1;

class ActivePlugin : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Plugin.Loaded()) << GetLastError();
        OnSend = PLUGIN_EXPORT(Plugin, BKC_OnSend);
        // cppcheck-suppress knownConditionTrueFalse ; the export comes from the loaded module, not from the initialiser
        ASSERT_NE(OnSend, nullptr);
    }

    // The text as BKC_OnSend leaves it, with the bytes past its terminator
    // checked; called directly or from a stack `skew` bytes off alignment.
    std::string Send(const std::string& text, int skew = kDirectCall)
    {
        CanaryText buffer(text);
        EXPECT_EQ(skew == kDirectCall ? OnSend(buffer.Data()) : CallWithSkewedStack(OnSend, buffer.Data(), skew), 0);
        EXPECT_EQ(buffer.WrittenPastTheText(), "");
        return buffer.Text();
    }

    // The host's count is the process's: a test measures what its own load adds.
    const int VersionCallsBeforeTheLoad = host::VersionCalls();
    LoadedPlugin Plugin { PluginPath() };
    decltype(&BKC_OnSend) OnSend = nullptr;
};

TEST_F(ActivePlugin, BindsOnceAsksForTheWindowsOnStart)
{
    EXPECT_EQ(host::VersionCalls(), VersionCallsBeforeTheLoad + 1);
    int before = host::WindowHandleCalls();
    EXPECT_EQ(PLUGIN_EXPORT(Plugin, BKC_OnStart)(), 0);
    EXPECT_EQ(host::WindowHandleCalls(), before + 1);
}

TEST_F(ActivePlugin, SendLeavesTheExpectedBytes)
{
    for (const ReceiptCase& c : ReceiptCases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Send(c.Text), c.Expected);
    }
}

TEST_F(ActivePlugin, SendWorksFromAMisalignedStack)
{
    // A long text takes the 16-byte path through every stage of its search.
    std::string nearMatches;
    while (nearMatches.size() < 4096)
        nearMatches += "Sender: <\r\nSubject: Read Receipt fo\r\nX-Sender: <>\r\n";
    const std::string receipt = "Subject: Read Receipt for x\r\n";
    const std::string text = nearMatches + "Sender: <>\r\n" + nearMatches + receipt + nearMatches;
    const std::string expected = nearMatches + nearMatches + receipt + nearMatches;
    for (int skew : { 0, 4, 8, 12 }) {
        SCOPED_TRACE(testing::Message() << "stack " << skew << " bytes off");
        EXPECT_EQ(Send(text, skew), expected);
        for (const ReceiptCase& c : ReceiptCases()) {
            SCOPED_TRACE(c.Name);
            EXPECT_EQ(Send(c.Text, skew), c.Expected);
        }
    }
}

// Every callback but the three that the logic overrides.
TEST_F(ActivePlugin, CallbacksWithoutBehaviourAnswerZero)
{
    constexpr HostArg kArguments[4] = { 1, 2, 3, 4 };
    for (const plugin_exports::Export& e : plugin_exports::kExports) {
        const std::string name = e.Name;
        if (name == "BKC_OnStart" || name == "BKC_OnSend" || name == "BKC_OnPlugInInfo")
            continue;
        SCOPED_TRACE(name);
        FARPROC address = GetProcAddress(Plugin.Handle(), e.Name);
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(e.Call(address, kArguments), 0);
    }
}

TEST_F(ActivePlugin, ThreadNotificationsChangeNothing)
{
    // Each thread's start and end reach the module's entry point.
    for (int i = 0; i < 4; ++i)
        std::thread([] {}).join();
    EXPECT_EQ(Send("Sender: <>\r\nSubject: Read Receipt for x\r\n"), "Subject: Read Receipt for x\r\n");
    std::string fromThread;
    std::thread([&] { fromThread = Send("Sender: <>\r\nSubject: Read Receipt for y\r\n"); }).join();
    EXPECT_EQ(fromThread, "Subject: Read Receipt for y\r\n");
}

} // namespace
