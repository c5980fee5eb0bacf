// The system's ANSI code page, as the byte-level text code asks about it.
#pragma once

#include <windows.h>

// True when the byte begins a double-byte character of the ANSI code page.
inline bool IsAnsiLeadByte(unsigned char byte)
{
    return IsDBCSLeadByte(byte) != FALSE;
}
