#include "logic/receipt_text.h"

#include <cstring>

namespace receipt {

namespace {

// First occurrence of a marker in a NUL-terminated text, or null.
const char* Find(const char* text, const char* marker, std::size_t markerLength)
{
    for (const char* at = text; *at; ++at) {
        std::size_t matched = 0;
        while (matched < markerLength && at[matched] == marker[matched])
            ++matched;
        if (matched == markerLength)
            return at;
    }
    return nullptr;
}

} // namespace

bool RemoveEmptySenderLine(char* text)
{
    const char* sender = Find(text, kSenderMarker, kSenderMarkerLength);
    const char* receipt = Find(text, kReceiptMarker, kReceiptMarkerLength);
    if (!sender || !receipt)
        return false;

    char* line = text + (sender - text);
    std::size_t after = std::strlen(line + kSenderMarkerLength);
    if (after < kRemovedLength - kSenderMarkerLength) {
        *line = '\0';
        return true;
    }
    const char* rest = line + kRemovedLength;
    std::memmove(line, rest, after - (kRemovedLength - kSenderMarkerLength) + 1);
    return true;
}

} // namespace receipt
