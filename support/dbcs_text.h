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

} // namespace dbcs
