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
    // The store on the settings file beside the module, for a handler that
    // needs a setting. Without a file when the module's path cannot be given
    // in the ANSI code page as it is: another path would name another file.
    SIniFile& SettingsStore() { return *Settings; }

    // Whether the construction got all it needs: false when memory ran out,
    // and the object is then only to be destroyed.
    bool Complete() const { return Settings != nullptr; }

private:
    // The version reader, made at the first call that needs it, not in the
    // construction: that runs under the loader lock, and GetFileVersionInfoA
    // maps the file through the loader. Made once, whichever threads ask at
    // the same time; null, with nothing kept, while memory for it runs out,
    // and a later call tries again.
    const SVersion* VersionResource() noexcept;

    // Destroyed in the reverse of the order they are declared in, whenever
    // each was made: the settings store first, then the version reader, which
    // is made later (at first use) but declared first. Neither relies on the
    // other. Keep the order when adding members.
    std::unique_ptr<SVersion> Version;  // the module's own version resource, read at first use
    std::unique_ptr<SIniFile> Settings; // the settings file beside the module; no handler uses it
    SRWLOCK VersionLock = SRWLOCK_INIT; // held across the test of Version and its making
    HWND MainWindow;
    char ModulePath[paths::kPathCapacity]; // empty when it did not fit or has no ANSI form
    SVersion::QueryValueProc QueryVersionValue;
};
