// Linked into the frame's test build in place of the plug-in's logic: each
// operation notes that it was called, and how, and answers a number of its
// own, 101 to 115 in the order of the virtual table.
#include "tests/modules/recording_logic.h"

#include <initializer_list>
#include <memory>

#include "frame/plugin_logic.h"

namespace {

RecordedCall g_record;

class RecordingLogic : public SPluginLogic {
public:
    using SPluginLogic::SPluginLogic;

    int OnPlugInInfo(PlugInInfoRecord* info) override { return Note("OnPlugInInfo", 101, { Arg(info) }); }
    int OnPlugInSetup(HostArg window) override { return Note("OnPlugInSetup", 102, { window }); }
    int OnStart() override { return Note("OnStart", 103, {}); }
    int OnExit() override { return Note("OnExit", 104, {}); }
    int OnOutgoing(HostArg window, HostArg mode) override { return Note("OnOutgoing", 105, { window, mode }); }
    int OnOpenFolder(HostArg folder) override { return Note("OnOpenFolder", 106, { folder }); }
    int OnOpenMail(HostArg mail) override { return Note("OnOpenMail", 107, { mail }); }
    int OnEveryMinute() override { return Note("OnEveryMinute", 108, {}); }
    int OnOpenCompose(HostArg window, HostArg mode) override { return Note("OnOpenCompose", 109, { window, mode }); }
    int OnKeyDispatch(HostArg window, HostArg key, HostArg shift) override
    {
        return Note("OnKeyDispatch", 110, { window, key, shift });
    }
    int OnRetrieve(HostArg mail, HostArg mailId) override { return Note("OnRetrieve", 111, { mail, mailId }); }
    int OnSend(char* text) override { return Note("OnSend", 112, { Arg(text) }); }
    int OnFinishRetrieve(HostArg count) override { return Note("OnFinishRetrieve", 113, { count }); }
    int OnDragDrop(HostArg target, HostArg source, HostArg count, HostArg effect) override
    {
        return Note("OnDragDrop", 114, { target, source, count, effect });
    }
    int OnBeforeFilter2(HostArg message, HostArg mailbox, HostArg action, HostArg actionParam) override
    {
        return Note("OnBeforeFilter2", 115, { message, mailbox, action, actionParam });
    }

private:
    // The pointer arguments are noted as the host's numbers; nothing reads through them.
    template <typename T>
    static HostArg Arg(T* pointer)
    {
        return reinterpret_cast<HostArg>(pointer);
    }

    static int Note(const char* operation, int answer, std::initializer_list<HostArg> arguments)
    {
        ++g_record.Calls;
        g_record.Operation = operation;
        g_record.ArgumentCount = 0;
        for (HostArg argument : arguments)
            g_record.Arguments[g_record.ArgumentCount++] = argument;
        g_record.Answer = answer;
        return answer;
    }
};

} // namespace

std::unique_ptr<SPluginLogic> CreatePluginLogic(HINSTANCE instance)
{
    return std::unique_ptr<SPluginLogic>(new (std::nothrow) RecordingLogic(instance));
}

extern "C" __declspec(dllexport) const RecordedCall* RecordedCalls()
{
    return &g_record;
}
