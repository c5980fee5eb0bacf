#include "support/portable/dbcs_text.h"

#include <cstring>

namespace dbcs {

std::size_t CopyCut(char* destination, std::size_t capacity, const char* text, LeadByteTest isLeadByte)
{
    std::size_t length = std::strlen(text);
    if (length < capacity) {
        std::memcpy(destination, text, length + 1);
        return length;
    }
    // Whole characters only, as many as fit before the terminator's place.
    const char* const limit = text + capacity - 1;
    const char* kept = text;
    for (const char* next; (next = NextCharacter(kept, isLeadByte)) <= limit;)
        kept = next;
    const std::size_t copied = static_cast<std::size_t>(kept - text);
    std::memcpy(destination, text, copied);
    destination[copied] = '\0';
    return copied;
}

bool HoldsAnyOf(const char* text, const char* bytes, LeadByteTest isLeadByte)
{
    // A lead byte is never one of them: they are single-byte characters.
    for (const char* at = text; *at; at = NextCharacter(at, isLeadByte)) {
        for (const char* byte = bytes; *byte; ++byte) {
            if (*at == *byte)
                return true;
        }
    }
    return false;
}

} // namespace dbcs
