// The plug-in's behaviour: removes the empty sender line from outgoing read
// receipts and keeps the host's main window.
#pragma once

#include "frame/plugin_logic.h"

class OrvaneLogic : public SPluginLogic {
public:
    explicit OrvaneLogic(HINSTANCE instance);

    int OnStart() override;
    int OnSend(char* text) override;

    // The host's main window as last reported to OnStart; null before.
    HWND HostMainWindow() const { return MainWindow; }

private:
    HWND MainWindow;
};
