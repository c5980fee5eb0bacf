// The plug-in's behaviour: removes the empty sender line from outgoing read
// receipts, keeps the host's main window and reports the plug-in's identity
// from its own version resource.
#pragma once

#include <memory>

#include "frame/plugin_logic.h"
#include "logic/portable/module_paths.h"
#include "support/ini_file.h"
#include "support/version.h"

class OrvaneLogic : public SPluginLogic {
public:
    explicit OrvaneLogic(HINSTANCE instance);
    // The same with the version reader over another query function, so that a
    // test can make it answer as Windows may.
    OrvaneLogic(HINSTANCE instance, SVersion::QueryValueProc queryVersionValue);

    int OnPlugInInfo(PlugInInfoRecord* info) override;
    int OnStart() override;
    int OnSend(char* text) override;

    // The host's main window as last reported to OnStart; null before.
    HWND HostMainWindow() const { return MainWindow; }
    // The store on the settings file beside the module, for a handler that needs a setting.
    SIniFile& SettingsStore() { return *Settings; }

private:
    // The version reader, made at the first call that needs it, not in the
    // construction: that runs under the loader lock, and GetFileVersionInfoA
    // maps the file through the loader. Null while memory for it runs out.
    const SVersion* VersionResource() noexcept;

    // Destroyed in the reverse of the order they are declared in, whenever
    // each was made: the settings store first, then the version reader, which
    // is made later (at first use) but declared first. Neither relies on the
    // other. Keep the order when adding members.
    std::unique_ptr<SVersion> Version;  // the module's own version resource, read at first use
    std::unique_ptr<SIniFile> Settings; // the settings file beside the module; no handler uses it
    HWND MainWindow;
    char ModulePath[paths::kPathCapacity]; // empty when it did not fit
    SVersion::QueryValueProc QueryVersionValue;
};
