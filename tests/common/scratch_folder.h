// A fresh folder in the temporary folder, removed with the files and empty
// folders it holds on every way out of the test.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "tools/harness/owned_handle.h"

class ScratchFolder {
public:
    // The name holds the process's identifier, unique among running
    // processes, and a count of this process's folders; one that a process
    // with the same identifier left behind is passed over. Whatever else
    // stops the folder ends the test, which would fail further on anyway.
    ScratchFolder()
    {
        static unsigned made = 0;
        char temp[MAX_PATH];
        const DWORD length = GetTempPathA(MAX_PATH, temp);
        if (length == 0 || length >= MAX_PATH)
            throw std::runtime_error("no temporary folder");
        DWORD error = ERROR_ALREADY_EXISTS;
        for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
            const std::string name = std::string(temp) + "orv" + std::to_string(GetCurrentProcessId()) + "-"
                + std::to_string(++made);
            if (CreateDirectoryA(name.c_str(), nullptr)) {
                Path = name + "\\";
                return;
            }
            error = GetLastError();
        }
        throw std::runtime_error("cannot make a scratch folder in " + std::string(temp) + " (error "
            + std::to_string(error) + ")");
    }

    ~ScratchFolder()
    {
        WIN32_FIND_DATAA found;
        {
            const OwnedSearch search(FindFirstFileA((Path + "*").c_str(), &found));
            for (bool more = search.Valid(); more; more = FindNextFileA(search.Get(), &found) != FALSE) {
                std::string entry = Path + found.cFileName;
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    SetFileAttributesA(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(entry.c_str());
                } else if (found.cFileName[0] != '.') {
                    RemoveDirectoryA(entry.c_str());
                }
            }
        }
        // The search is closed first: the folder goes only when nothing holds it open.
        RemoveDirectoryA(Path.c_str());
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path; // with its trailing backslash
};
