// Another program of the build, run to its end: what it printed, how it ended.
#pragma once

#include <windows.h>

#include <string>

struct ChildRun {
    // Standard output and standard error together, in the order printed.
    std::string Output;
    // False when the program was still running at the time limit and was ended.
    bool Finished;
    DWORD ExitCode;
};

// Runs the command line; a program that outlives `limit` milliseconds is ended.
inline ChildRun RunChild(std::string command, DWORD limit = 60000)
{
    ChildRun run { {}, false, 0 };
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        run.Output = "no pipe";
        return run;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        run.Output = "cannot start " + command;
        return run;
    }

    // Reads as the program writes, so that a full pipe never stalls it.
    DWORD start = GetTickCount();
    bool ended = false;
    while (!ended) {
        ended = WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0;
        if (!ended && GetTickCount() - start >= limit) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            break;
        }
        char chunk[512];
        DWORD available, got;
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available
            && ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got)
            run.Output.append(chunk, got);
    }
    run.Finished = ended;
    GetExitCodeProcess(process.hProcess, &run.ExitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    return run;
}
