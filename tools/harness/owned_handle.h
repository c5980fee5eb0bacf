// A handle closed with its owner, on every way out, by the function that
// closes its kind: OwnedHandle for kernel handles (CloseHandle), OwnedSearch
// for a FindFirstFileA search (FindClose).
#pragma once

#include <windows.h>

template <typename Kind>
class BasicOwnedHandle {
public:
    explicit BasicOwnedHandle(HANDLE handle = nullptr)
        : Handle(handle)
    {
    }
    ~BasicOwnedHandle() { Close(); }
    BasicOwnedHandle(const BasicOwnedHandle&) = delete;
    BasicOwnedHandle& operator=(const BasicOwnedHandle&) = delete;

    HANDLE Get() const { return Handle; }
    // Null and INVALID_HANDLE_VALUE, the failure values of the calls that hand
    // out handles, are no handle to close.
    // cppcheck-suppress knownConditionTrueFalse ; without the system's headers cppcheck takes INVALID_HANDLE_VALUE for null
    bool Valid() const { return Handle && Handle != INVALID_HANDLE_VALUE; }
    // Where a call that hands out a handle puts it.
    HANDLE* Receive()
    {
        Close();
        return &Handle;
    }
    // False when the system could not close it: a file's last writes may be lost.
    bool Close()
    {
        const bool closed = !Valid() || Kind::Close(Handle);
        Handle = nullptr;
        return closed;
    }

private:
    HANDLE Handle;
};

struct KernelHandle {
    static bool Close(HANDLE handle) { return CloseHandle(handle) != FALSE; }
};
struct SearchHandle {
    static bool Close(HANDLE handle) { return FindClose(handle) != FALSE; }
};

using OwnedHandle = BasicOwnedHandle<KernelHandle>;
using OwnedSearch = BasicOwnedHandle<SearchHandle>;
