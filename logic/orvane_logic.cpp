#include "logic/orvane_logic.h"

#include "frame/host_api_table.h"
#include "logic/receipt_text.h"

OrvaneLogic::OrvaneLogic(HINSTANCE instance)
    : SPluginLogic(instance)
    , MainWindow(nullptr)
{
}

int OrvaneLogic::OnStart()
{
    HWND tree = nullptr;
    HWND list = nullptr;
    HWND view = nullptr;
    HostApi->BKA_GetWindowHandles(&MainWindow, &tree, &list, &view);
    return 0;
}

int OrvaneLogic::OnSend(char* text)
{
    receipt::RemoveEmptySenderLine(text);
    return 0;
}

SPluginLogic* CreatePluginLogic(HINSTANCE instance)
{
    return new OrvaneLogic(instance);
}
