// Where the stand-in host, the test programs and the benchmark find what the
// build made: everything sits in the running program's folder.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Where the last part of the path begins: past its last separator, which is no
// trail byte of a double-byte character.
inline std::size_t NameStart(const std::string& path)
{
    std::size_t start = 0;
    for (const char* at = path.c_str(); *at; at = CharNextA(at)) {
        if (*at == '\\' || *at == '/' || *at == ':')
            start = static_cast<std::size_t>(at - path.c_str()) + 1;
    }
    return start;
}

// The running program's path, of any length.
inline std::string ProgramPath()
{
    std::string path(MAX_PATH, '\0');
    DWORD length;
    // A path that does not fit comes back cut to the buffer's size, or up to
    // two bytes short of it where the cut falls in a double-byte character.
    while ((length = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()))) + 2 >= path.size())
        path.resize(path.size() * 2);
    path.resize(length);
    return path;
}

// The folder of the running program, with its trailing backslash.
inline std::string ProgramFolder()
{
    const std::string path = ProgramPath();
    return path.substr(0, NameStart(path));
}

// Orvane.dll in the running program's folder.
inline std::string PluginPath()
{
    return ProgramFolder() + "Orvane.dll";
}
