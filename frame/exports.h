// The sixteen callbacks the host calls by name (ordinals in frame/orvane.def).
#pragma once

#include "frame/host.h"

extern "C" {
int WINAPI BKC_OnStart();
int WINAPI BKC_OnExit();
int WINAPI BKC_OnMenuInit(HostArg window, HostArg menu, HostArg type);
int WINAPI BKC_OnOpenFolder(HostArg folder);
int WINAPI BKC_OnOpenMail(HostArg mail);
int WINAPI BKC_OnEveryMinute();
int WINAPI BKC_OnOpenCompose(HostArg window, HostArg mode);
int WINAPI BKC_OnOutgoing(HostArg window, HostArg mode);
int WINAPI BKC_OnKeyDispatch(HostArg window, HostArg key, HostArg shift);
int WINAPI BKC_OnRetrieve(HostArg mail, HostArg mailId);
int WINAPI BKC_OnSend(char* text);
int WINAPI BKC_OnFinishRetrieve(HostArg count);
int WINAPI BKC_OnPlugInSetup(HostArg window);
int WINAPI BKC_OnPlugInInfo(PlugInInfoRecord* info);
int WINAPI BKC_OnDragDrop(HostArg target, HostArg source, HostArg count, HostArg effect);
int WINAPI BKC_OnBeforeFilter2(HostArg message, HostArg mailbox, HostArg action, HostArg actionParam);
}
