// The host's API for plug-ins: the BKA_ entry points exported by the host's
// executable, bound once when the module is loaded.
#pragma once

#include "frame/host.h"

struct HostApiTable {
    // Field order is fixed; the names are the host's.
    BKA_GetVersionProc BKA_GetVersion;
    HostEntryPoint BKA_Command;
    BKA_GetWindowHandlesProc BKA_GetWindowHandles;
    HostEntryPoint BKA_RegisterCommand;
    HostEntryPoint BKA_RegisterUICallback;
    HostEntryPoint BKA_GetDataFolder;
    HostEntryPoint BKA_GetTempFolder;
    HostEntryPoint BKA_GetTempFileName;
    HostEntryPoint BKA_GetCurrentMailBox;
    HostEntryPoint BKA_SetCurrentMailBox;
    HostEntryPoint BKA_GetCurrentFolder;
    HostEntryPoint BKA_SetCurrentFolder;
    HostEntryPoint BKA_GetFolderDisplayName;
    HostEntryPoint BKA_SetMessageText;
    HostEntryPoint BKA_GetCurrentMail;
    HostEntryPoint BKA_SetCurrentMail;
    HostEntryPoint BKA_GetNextMail;
    HostEntryPoint BKA_SetSel;
    HostEntryPoint BKA_AppendMessage;
    HostEntryPoint BKA_MoveMessages;
    HostEntryPoint BKA_MoveSelectedMessages;
    HostEntryPoint BKA_GetStatus;
    HostEntryPoint BKA_SetStatus;
    HostEntryPoint BKA_ComposeMail;
    HostEntryPoint BKA_GetCharSet;
    HostEntryPoint BKA_GetSource;
    HostEntryPoint BKA_SetSource;
    HostEntryPoint BKA_GetSize;
    HostEntryPoint BKA_GetHeader;
    HostEntryPoint BKA_GetText;
    HostEntryPoint BKA_SetText;
    HostEntryPoint BKA_GetSpecifiedHeader;
    HostEntryPoint BKA_SetSpecifiedHeader;
    HostEntryPoint BKA_CompGetCharSet;
    HostEntryPoint BKA_CompGetSource;
    HostEntryPoint BKA_CompSetSource;
    HostEntryPoint BKA_CompGetHeader;
    HostEntryPoint BKA_CompGetSpecifiedHeader;
    HostEntryPoint BKA_CompSetSpecifiedHeader;
    HostEntryPoint BKA_CompGetText;
    HostEntryPoint BKA_CompSetText;
    HostEntryPoint BKA_CompAttachFile;
    HostEntryPoint BKA_Alloc;
    HostEntryPoint BKA_ReAlloc;
    HostEntryPoint BKA_Free;
    HostEntryPoint BKA_ISO_2022_JP;
    HostEntryPoint BKA_ISO_2022_KR;
    HostEntryPoint BKA_HZ_GB2312;
    HostEntryPoint BKA_ISO_8859_2;
    HostEntryPoint BKA_EUC_JP;
    HostEntryPoint BKA_UTF_7;
    HostEntryPoint BKA_UTF_8;
    HostEntryPoint BKA_B64Convert;
    HostEntryPoint BKA_QPConvert;
    HostEntryPoint BKA_MIMEHeader;
    HostEntryPoint BKA_SerializeRcpts;
    HostEntryPoint BKA_Connect;
    HostEntryPoint BKA_NextUnread;
    HostEntryPoint BKA_ProcessMail;

    // The host's executable module; null while the table is unbound.
    HMODULE HostModule;

    // Looks the entry points up in the process's executable and applies the
    // version rule. Returns 1 when the host is usable, 0 when it is not.
    // Once bound, returns 1 at once without asking the host again.
    int Bind();
};

// The module's one table, zero until the first binding.
extern HostApiTable g_hostApi;
