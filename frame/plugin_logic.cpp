#include "frame/plugin_logic.h"

#include "frame/host_api_table.h"

SPluginLogic::SPluginLogic(HINSTANCE instance)
    : Instance(instance)
    , HostApi(&g_hostApi)
{
}

int SPluginLogic::OnPlugInInfo(PlugInInfoRecord*) { return 0; }
int SPluginLogic::OnPlugInSetup(HostArg) { return 0; }
int SPluginLogic::OnStart() { return 0; }
int SPluginLogic::OnExit() { return 0; }
int SPluginLogic::OnOutgoing(HostArg, HostArg) { return 0; }
int SPluginLogic::OnOpenFolder(HostArg) { return 0; }
int SPluginLogic::OnOpenMail(HostArg) { return 0; }
int SPluginLogic::OnEveryMinute() { return 0; }
int SPluginLogic::OnOpenCompose(HostArg, HostArg) { return 0; }
int SPluginLogic::OnKeyDispatch(HostArg, HostArg, HostArg) { return 0; }
int SPluginLogic::OnRetrieve(HostArg, HostArg) { return 0; }
int SPluginLogic::OnSend(char*) { return 0; }
int SPluginLogic::OnFinishRetrieve(HostArg) { return 0; }
int SPluginLogic::OnDragDrop(HostArg, HostArg, HostArg, HostArg) { return 0; }
int SPluginLogic::OnBeforeFilter2(HostArg, HostArg, HostArg, HostArg) { return 0; }
