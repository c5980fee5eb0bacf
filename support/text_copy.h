// A kept string: a heap copy of exactly its length plus one byte. Plain bytes,
// no platform header.
#pragma once

#include <cstring>
#include <memory>

inline std::unique_ptr<char[]> CopyText(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), text, size);
    return copy;
}
