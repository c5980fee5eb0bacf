#include "support/dbcs_text.h"

#include <cstring>

namespace dbcs {

std::size_t CopyCut(char* destination, std::size_t capacity, const char* text, LeadByteTest isLeadByte)
{
    std::size_t length = std::strlen(text);
    if (length < capacity) {
        std::memcpy(destination, text, length + 1);
        return length;
    }
    // Walk character by character: only a walk from the start tells a lead
    // byte from a trail byte that happens to lie in the lead-byte range.
    std::size_t limit = capacity - 1;
    std::size_t kept = 0;
    while (kept < limit) {
        std::size_t width = isLeadByte(static_cast<unsigned char>(text[kept])) ? 2 : 1;
        if (kept + width > limit)
            break;
        kept += width;
    }
    std::memcpy(destination, text, kept);
    destination[kept] = '\0';
    return kept;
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
