// A module file's version resource, read once: ten of its standard values,
// kept as read-only strings in the ANSI code page.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

class SVersion {
public:
    using QueryValueProc = BOOL(WINAPI*)(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length);

    // Reads the file's version resource now. Throws nothing: whatever cannot
    // be read (no file, no resource, a block that the query would walk outside
    // its nodes, no such value) is an empty string; memory that runs out leaves
    // the reader incomplete (Complete).
    explicit SVersion(const char* path);
    // The same over another query function, so that a test can make it answer
    // as Windows may.
    SVersion(const char* path, QueryValueProc queryValue) noexcept;
    virtual ~SVersion();

    // False when memory ran out while reading: some values may then be null,
    // and the reader is only to be destroyed.
    bool Complete() const { return !OutOfMemory; }

    SVersion(const SVersion&) = delete;
    SVersion& operator=(const SVersion&) = delete;

    // Copies the value of `key` from the chosen string table into `destination`
    // of `size` bytes, cut by bytes to size - 1, never past its value's node,
    // and always terminated. False, with an empty destination, when the value
    // is not there, the key is longer than kMaxKeyLength or holds a
    // backslash (a path, not a key); false, with nothing written, when `size`
    // is not positive.
    bool QueryString(const char* key, char* destination, int size) const;

    // The value of `key`, at most 2047 bytes, in a heap block of exactly its
    // length plus one; empty when it is not there, null when memory runs out.
    std::unique_ptr<char[]> FetchString(const char* key) const noexcept;

    // The longest key whose query path wsprintfA builds whole: it writes at
    // most 1024 bytes, terminator included, and "\StringFileInfo\xxxxxxxx\"
    // takes 25 of them.
    static constexpr int kMaxKeyLength = 998;

    // The ten values in member order, each with the key it is read under.
    static constexpr int kValueCount = 0
// NOLINTNEXTLINE(bugprone-macro-parentheses): one term of the sum, not an expression of its own
#define VERSION_VALUE(name, key) +1
#include "support/version_values.inc"
#undef VERSION_VALUE
        ;
    struct Value {
        const char* Key;
        const char* (SVersion::*Text)() const;
    };
    static const Value kValues[kValueCount];

    // Never null in a complete reader; valid, unchanged, until the reader is destroyed.
#define VERSION_VALUE(name, key) \
    const char* name() const { return name##Text.get(); }
#include "support/version_values.inc"
#undef VERSION_VALUE

private:
    // Whether `address` lies in the block, its end included; `room` is then
    // the bytes from it to the end.
    bool InBlock(const void* address, std::size_t& room) const;

    // The members behind kValues, in the same order.
    static std::unique_ptr<char[]> SVersion::*const kMembers[kValueCount];

    // Picks the string table; the resource's first translation entry replaces it.
    struct {
        WORD Language;
        WORD CodePage;
    } Translation;
    // The whole version-information block as the platform returned it; null
    // when it could not be read.
    std::unique_ptr<BYTE[]> Block;
    DWORD BlockSize; // the bytes GetFileVersionInfoA was given to fill
    bool OutOfMemory;
    QueryValueProc QueryValue;

#define VERSION_VALUE(name, key) std::unique_ptr<char[]> name##Text;
#include "support/version_values.inc"
#undef VERSION_VALUE
};
