// Cutting text of the ANSI code page, which may hold double-byte characters,
// to a fixed buffer. Plain bytes, no platform header: the caller passes the
// code page's lead-byte test.
#pragma once

#include <cstddef>

namespace dbcs {

// True when the byte begins a double-byte character.
using LeadByteTest = bool (*)(unsigned char);

// Copies the NUL-terminated text into a buffer of `capacity` bytes (at least 1):
// whole when it fits, otherwise cut to at most capacity - 1 bytes without
// splitting a double-byte character. Always terminates; returns the bytes copied.
std::size_t CopyCut(char* destination, std::size_t capacity, const char* text, LeadByteTest isLeadByte);

// The character after the one that begins at `at` (not the terminator): two
// bytes on for a lead byte, one for any other byte and for a lead byte that
// the terminator follows. Only a walk from the start tells a lead byte from a
// trail byte that happens to lie in the lead-byte range.
inline const char* NextCharacter(const char* at, LeadByteTest isLeadByte)
{
    return at + (isLeadByte(static_cast<unsigned char>(*at)) && at[1] ? 2 : 1);
}

// True when the text holds one of the single-byte characters in `bytes`:
// only where it stands for itself, never as the trail byte of a double-byte
// character (in code page 932, ']' and '\\' are also trail bytes).
bool HoldsAnyOf(const char* text, const char* bytes, LeadByteTest isLeadByte);

} // namespace dbcs
