// What the fuzz targets share: the failure report, the text of an input, and
// the lead-byte rules an input chooses from (the byte-level code gets its
// double-byte test passed in, so it is fuzzed under more than one code page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sanitizer/asan_interface.h>

#include "support/portable/dbcs_text.h"
#include "tests/common/cp932_lead_byte.h"

namespace fuzz {

// A broken property is a finding: report it and abort, so libFuzzer keeps the input.
inline void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz: property broken: %s\n", property);
        std::abort();
    }
}

// The input's bytes up to its first NUL, at the end of a heap block that
// starts on a 64-byte boundary, so that AddressSanitizer reports any access
// beyond the text and its terminator. `before` bytes of `filler` may stand
// in the block before the text, poisoned as far as AddressSanitizer's 8-byte
// granules allow: a checked read of them is reported, while code that is
// kept out of its checks sees them.
class ExactText {
public:
    ExactText(const std::uint8_t* data, std::size_t size, std::size_t before = 0, char filler = 0)
        : Count(TextLength(data, size))
        , Before(before)
        , Block(new (kAlignment) char[before + Count + 1])
    {
        std::memset(Block, filler, Before);
        if (Count)
            std::memcpy(Block + Before, data, Count);
        Block[Before + Count] = '\0';
        ASAN_POISON_MEMORY_REGION(Block, Before);
    }
    ~ExactText()
    {
        ASAN_UNPOISON_MEMORY_REGION(Block, Before);
        ::operator delete[](Block, kAlignment);
    }
    ExactText(const ExactText&) = delete;
    ExactText& operator=(const ExactText&) = delete;

    char* Text() { return Block + Before; }
    std::size_t Length() const { return Count; }

private:
    static constexpr std::align_val_t kAlignment { 64 };

    static std::size_t TextLength(const std::uint8_t* data, std::size_t size)
    {
        const void* nul = size ? std::memchr(data, 0, size) : nullptr;
        return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
    }

    std::size_t Count;
    std::size_t Before;
    char* Block;
};

inline bool NoLeadBytes(unsigned char)
{
    return false;
}

// Every byte above 0x7F: the most trail bytes that a code page can hide.
inline bool EveryHighByte(unsigned char c)
{
    return c >= 0x80;
}

inline dbcs::LeadByteTest LeadByteRule(std::uint8_t choice)
{
    static constexpr dbcs::LeadByteTest kRules[] = { NoLeadBytes, IsCp932LeadByte, EveryHighByte };
    return kRules[choice % (sizeof kRules / sizeof kRules[0])];
}

// Width of the character that begins at text[at], in a walk from the start:
// a lead byte at the very end has no trail byte and stands alone.
inline std::size_t CharacterWidth(const char* text, std::size_t at, std::size_t length, dbcs::LeadByteTest isLeadByte)
{
    return isLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < length ? 2 : 1;
}

} // namespace fuzz
