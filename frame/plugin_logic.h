// The contract between the host and the plug-in's logic.
//
// Load: the platform calls the entry point with process attach; the host's
// entry points are bound (HostApiTable::Bind) and, only when that succeeds, the
// one logic object is created. A module whose binding or construction failed
// stays loaded but inert.
// Run: each BKC_ export forwards the host's call, arguments unchanged, to the
// matching virtual operation below, on whichever host thread made the call;
// two threads may call at once.
// BKC_OnMenuInit alone answers 0 itself and never reaches the logic: this
// plug-in adds nothing to the host's menus, so no operation below stands for it.
// Unload: FreeLibrary's process detach destroys the logic object; at process
// exit nothing runs at all. The table stays as it is.
// Every operation answers 0 unless a derived class says otherwise, and every
// answer goes back to the host unchanged.
#pragma once

#include <memory>

#include "frame/host.h"

struct HostApiTable;

class SPluginLogic {
public:
    explicit SPluginLogic(HINSTANCE instance);
    virtual ~SPluginLogic() = default;

    SPluginLogic(const SPluginLogic&) = delete;
    SPluginLogic& operator=(const SPluginLogic&) = delete;

    // Slot order is fixed, and is not the order of the export ordinals: a
    // logic compiled against an earlier copy of this header and linked into
    // a plug-in calls and overrides by slot. Nothing in this project does
    // (the host calls the exports by name, and this module's code is compiled
    // from this header), but such a logic keeps working only while the slots
    // stay where they were designed. PluginLogicLayout in frame_test pins them.
    virtual int OnPlugInInfo(PlugInInfoRecord* info);
    virtual int OnPlugInSetup(HostArg window);
    virtual int OnStart();
    virtual int OnExit();
    virtual int OnOutgoing(HostArg window, HostArg mode);
    virtual int OnOpenFolder(HostArg folder);
    virtual int OnOpenMail(HostArg mail);
    virtual int OnEveryMinute();
    virtual int OnOpenCompose(HostArg window, HostArg mode);
    virtual int OnKeyDispatch(HostArg window, HostArg key, HostArg shift);
    virtual int OnRetrieve(HostArg mail, HostArg mailId);
    virtual int OnSend(char* text);
    virtual int OnFinishRetrieve(HostArg count);
    virtual int OnDragDrop(HostArg target, HostArg source, HostArg count, HostArg effect);
    virtual int OnBeforeFilter2(HostArg message, HostArg mailbox, HostArg action, HostArg actionParam);

protected:
    HINSTANCE Instance;
    HostApiTable* HostApi;
};

// Makes the module's logic object; defined by the logic, called by the attach
// step. Null, with nothing left allocated, when memory runs out: it throws
// nothing, and every allocation of the module asks with std::nothrow.
std::unique_ptr<SPluginLogic> CreatePluginLogic(HINSTANCE instance);
