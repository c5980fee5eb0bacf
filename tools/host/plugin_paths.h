// Where the test programs and the benchmark find what the build made:
// everything sits in one folder.
#pragma once

#include <windows.h>

#include <string>

// The folder of the running program, with its trailing backslash.
inline std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

inline std::string PluginPath()
{
    return ProgramFolder() + "Orvane.dll";
}
