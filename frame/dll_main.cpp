// The module entry point and the exports: each export is a one-line forward
// to the logic, but BKC_OnMenuInit, which answers 0 itself.
#include "frame/cxx_runtime.h"
#include "frame/exports.h"
#include "frame/plugin_logic.h"
#include "frame/plugin_module.h"

// The C runtime's entry point: its own start-up and shut-down around DllMain.
extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved);

// The module's entry point (the linker's -e), in front of the runtime's. At
// process exit (reserved set) the system has ended the other threads wherever
// they were, inside the heap or the runtime's locks too: neither the module
// nor the runtime runs then, and the system takes everything back.
// cppcheck-suppress constParameter ; the platform fixes the entry point's signature
extern "C" BOOL WINAPI OrvaneEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved)
        return TRUE;
    return DllMainCRTStartup(instance, reason, reserved);
}

// Reached through the runtime's entry point, so on FreeLibrary's detach only.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        PluginModule::Attach(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        PluginModule::Detach();
        runtime::Release();
    }
    return TRUE;
}

namespace {

// Reads the logic pointer once; an inert module answers 0.
template <typename... Params, typename... Args>
int Forward(int (SPluginLogic::*operation)(Params...), Args... args)
{
    SPluginLogic* logic = PluginModule::Logic();
    return logic ? (logic->*operation)(args...) : 0;
}

} // namespace

int WINAPI BKC_OnStart() { return Forward(&SPluginLogic::OnStart); }
int WINAPI BKC_OnExit() { return Forward(&SPluginLogic::OnExit); }
int WINAPI BKC_OnMenuInit(HostArg, HostArg, HostArg) { return 0; }
int WINAPI BKC_OnOpenFolder(HostArg folder) { return Forward(&SPluginLogic::OnOpenFolder, folder); }
int WINAPI BKC_OnOpenMail(HostArg mail) { return Forward(&SPluginLogic::OnOpenMail, mail); }
int WINAPI BKC_OnEveryMinute() { return Forward(&SPluginLogic::OnEveryMinute); }
int WINAPI BKC_OnOpenCompose(HostArg window, HostArg mode) { return Forward(&SPluginLogic::OnOpenCompose, window, mode); }
int WINAPI BKC_OnOutgoing(HostArg window, HostArg mode) { return Forward(&SPluginLogic::OnOutgoing, window, mode); }
int WINAPI BKC_OnKeyDispatch(HostArg window, HostArg key, HostArg shift) { return Forward(&SPluginLogic::OnKeyDispatch, window, key, shift); }
int WINAPI BKC_OnRetrieve(HostArg mail, HostArg mailId) { return Forward(&SPluginLogic::OnRetrieve, mail, mailId); }
int WINAPI BKC_OnSend(char* text) { return Forward(&SPluginLogic::OnSend, text); }
int WINAPI BKC_OnFinishRetrieve(HostArg count) { return Forward(&SPluginLogic::OnFinishRetrieve, count); }
int WINAPI BKC_OnPlugInSetup(HostArg window) { return Forward(&SPluginLogic::OnPlugInSetup, window); }
int WINAPI BKC_OnPlugInInfo(PlugInInfoRecord* info) { return Forward(&SPluginLogic::OnPlugInInfo, info); }
int WINAPI BKC_OnDragDrop(HostArg target, HostArg source, HostArg count, HostArg effect) { return Forward(&SPluginLogic::OnDragDrop, target, source, count, effect); }
int WINAPI BKC_OnBeforeFilter2(HostArg message, HostArg mailbox, HostArg action, HostArg actionParam) { return Forward(&SPluginLogic::OnBeforeFilter2, message, mailbox, action, actionParam); }
