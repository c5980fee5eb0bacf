// A kernel handle closed with its owner, on every way out.
#pragma once

#include <windows.h>

class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = nullptr)
        : Handle(handle)
    {
    }
    ~OwnedHandle() { Close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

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
        const bool closed = !Valid() || CloseHandle(Handle);
        Handle = nullptr;
        return closed;
    }

private:
    HANDLE Handle;
};
