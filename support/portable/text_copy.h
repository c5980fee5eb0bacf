// A kept string: a heap copy of exactly its length plus one byte. Plain bytes,
// no platform header.
#pragma once

#include <cstring>
#include <memory>

// The first `length` bytes of the text, terminated.
inline std::unique_ptr<char[]> CopyText(const char* text, std::size_t length)
{
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    return copy;
}

inline std::unique_ptr<char[]> CopyText(const char* text)
{
    return CopyText(text, std::strlen(text));
}
