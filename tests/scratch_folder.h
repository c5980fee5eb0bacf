// A fresh folder in the temporary folder, removed with the files and empty
// folders it holds on every way out of the test.
#pragma once

#include <windows.h>

#include <string>

class ScratchFolder {
public:
    ScratchFolder()
    {
        char temp[MAX_PATH];
        char name[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The unique name comes as a file; the folder takes its place.
        GetTempFileNameA(temp, "orv", 0, name);
        DeleteFileA(name);
        CreateDirectoryA(name, nullptr);
        Path = std::string(name) + "\\";
    }

    ~ScratchFolder()
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((Path + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string entry = Path + found.cFileName;
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    SetFileAttributesA(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(entry.c_str());
                } else if (found.cFileName[0] != '.') {
                    RemoveDirectoryA(entry.c_str());
                }
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(Path.c_str());
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path; // with its trailing backslash
};
