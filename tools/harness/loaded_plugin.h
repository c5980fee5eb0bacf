// A plug-in module loaded as the mail client loads it, freed on destruction.
#pragma once

#include <windows.h>

#include <string>

#include "frame/proc_address.h"

class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& path)
        : Module(LoadLibraryA(path.c_str()))
    {
    }
    // A path of any length, beyond what the ANSI loader functions take.
    explicit LoadedPlugin(const std::wstring& path)
        : Module(LoadLibraryW(path.c_str()))
    {
    }
    ~LoadedPlugin()
    {
        if (Module)
            FreeLibrary(Module);
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool Loaded() const { return Module != nullptr; }
    HMODULE Handle() const { return Module; }

    // The export by name, or null when the module lacks it.
    template <typename Proc>
    Proc Export(const char* name) const
    {
        return ProcAddressAs<Proc>(GetProcAddress(Module, name));
    }

private:
    HMODULE Module;
};
