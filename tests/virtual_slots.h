// Where a virtual member function sits in its class's virtual table, for the
// tests that pin the fixed slot orders.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// The entry of a virtual member function in its class's virtual table. In the
// Itanium ABI that mingw-w64 follows, such a member pointer holds 1 + the
// entry's byte offset, and a virtual destructor takes two entries.
template <typename Member>
std::size_t SlotOf(Member member)
{
    std::uintptr_t words[2];
    static_assert(sizeof member == sizeof words);
    std::memcpy(words, &member, sizeof words);
    return (words[0] - 1) / sizeof(void*);
}

struct SlotCase {
    const char* Name;
    std::size_t Slot;
    std::size_t Expected;
};

// Each member in the slot its case names, the case's name in any failure.
inline void ExpectSlots(std::initializer_list<SlotCase> cases)
{
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Slot, c.Expected);
    }
}
