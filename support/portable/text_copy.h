// A kept string: a heap copy of exactly its length plus one byte. Plain bytes,
// no platform header.
#pragma once

#include <cstring>
#include <memory>
#include <new>

// The first `length` bytes of the text, terminated; null when memory runs
// out, for code that throws nothing.
inline std::unique_ptr<char[]> TryCopyText(const char* text, std::size_t length) noexcept
{
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy) {
        std::memcpy(copy.get(), text, length);
        copy[length] = '\0';
    }
    return copy;
}

inline std::unique_ptr<char[]> TryCopyText(const char* text) noexcept
{
    return TryCopyText(text, std::strlen(text));
}

// The same for code that lets exhausted memory raise std::bad_alloc from the
// allocation itself.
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
