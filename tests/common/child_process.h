// Another program of the build, run to its end: what it printed, how it ended.
#pragma once

#include <windows.h>

#include <string>

#include "tools/harness/owned_handle.h"

struct ChildRun {
    // Standard output and standard error together, in the order printed.
    std::string Output;
    // False when the program was still running at the time limit and was ended.
    bool Finished;
    DWORD ExitCode;
};

// Runs the command line; a program that outlives `limit` milliseconds is ended.
// In UTF-16, a command line may hold what the ANSI code page cannot.
inline ChildRun RunChild(std::wstring command, DWORD limit = 60000)
{
    ChildRun run { {}, false, 0 };
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    OwnedHandle readEnd, writeEnd;
    if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, 0)) {
        run.Output = "no pipe";
        return run;
    }
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    PROCESS_INFORMATION process {};
    BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    const OwnedHandle child(process.hProcess), childThread(process.hThread);
    // The child has a write end of its own now.
    writeEnd.Close();
    if (!started) {
        run.Output = "cannot start the program, error " + std::to_string(GetLastError());
        return run;
    }

    // Reads as the program writes, so that a full pipe never stalls it.
    DWORD start = GetTickCount();
    bool ended = false;
    while (!ended) {
        ended = WaitForSingleObject(child.Get(), 10) == WAIT_OBJECT_0;
        if (!ended && GetTickCount() - start >= limit) {
            TerminateProcess(child.Get(), 1);
            WaitForSingleObject(child.Get(), INFINITE);
            break;
        }
        char chunk[512];
        DWORD available, got;
        while (PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr) && available
            && ReadFile(readEnd.Get(), chunk, sizeof chunk, &got, nullptr) && got)
            run.Output.append(chunk, got);
    }
    run.Finished = ended;
    GetExitCodeProcess(child.Get(), &run.ExitCode);
    return run;
}

// The command line in the ANSI code page.
inline ChildRun RunChild(const std::string& command, DWORD limit = 60000)
{
    std::wstring wide(MultiByteToWideChar(CP_ACP, 0, command.data(), static_cast<int>(command.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, command.data(), static_cast<int>(command.size()), &wide[0],
        static_cast<int>(wide.size()));
    return RunChild(wide, limit);
}
