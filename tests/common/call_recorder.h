// The calls that a module makes into the DLLs it imports from, seen through
// the real loader: the export tables of those DLLs are pointed at thunks that
// note each call, then jump on to the function. A module that the loader binds
// while the recorder lives calls through the thunks for as long as it stays
// loaded; what it calls from its entry point is noted too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CallRecorder {
public:
    // Reads the imports of the module file at `path` and redirects each of
    // those functions, in the DLL that exports it, to a thunk of its own. Data
    // exports are left alone. Only calls on the constructing thread are noted.
    explicit CallRecorder(const std::string& path);
    // Puts the export tables back; the thunks stay for the modules bound to them.
    ~CallRecorder();

    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    // Whether every import was found and redirected; otherwise what was not.
    const std::string& Problem() const { return Trouble; }

    // Where a loaded module's image lies; still known after it is unloaded.
    struct Image {
        const void* Begin;
        const void* End;
    };
    static Image ImageOf(HMODULE module);

    // The calls noted since construction or the last Clear that came from
    // inside `image`, in order, each as "dll!Function" with the DLL's name in
    // lower case.
    std::vector<std::string> CallsFrom(Image image) const;
    // The second argument of each of those calls to `call` ("dll!Function"),
    // in order: GetProcAddress's name, say.
    std::vector<const void*> SecondArguments(Image image, const std::string& call) const;
    void Clear();

private:
    struct Patch {
        DWORD* Entry; // the export table's entry
        DWORD Original;
    };
    std::vector<Patch> Patches;
    std::string Trouble;
};

// One export of a loaded DLL pointed at another function while this lives, as
// the recorder points them at its thunks: a module that the loader binds
// meanwhile calls the replacement for as long as it stays loaded, so that a
// test can make a system function answer as Windows may (memory that runs out,
// a call that takes its time).
class ExportRedirect {
public:
    ExportRedirect(const char* dll, const char* name, const void* replacement);
    ~ExportRedirect();

    ExportRedirect(const ExportRedirect&) = delete;
    ExportRedirect& operator=(const ExportRedirect&) = delete;

    // Whether the export was found and redirected.
    bool Done() const { return Entry != nullptr; }
    // The function that the export named before, for the replacement to call on.
    FARPROC Original() const { return Target; }

private:
    DWORD* Entry;
    DWORD Saved;
    FARPROC Target;
};
