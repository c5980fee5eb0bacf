// The double-byte cut for any text, capacity and lead-byte rule: the input's
// first byte chooses the rule, its second the capacity (1 to 256), the rest is
// the text. Checked against a walk over the text's characters from its start.
#include "support/portable/dbcs_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "tests/fuzz/fuzz_support.h"

namespace {

// The longest run of whole characters from the start that fits `limit` bytes.
std::size_t WholeCharactersWithin(const char* text, std::size_t length, std::size_t limit, dbcs::LeadByteTest isLeadByte)
{
    std::size_t kept = 0;
    while (kept < length) {
        std::size_t width = fuzz::CharacterWidth(text, kept, length, isLeadByte);
        if (kept + width > limit)
            break;
        kept += width;
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const dbcs::LeadByteTest isLeadByte = fuzz::LeadByteRule(data[0]);
    const std::size_t capacity = 1 + std::size_t { data[1] };
    fuzz::ExactText text(data + 2, size - 2);

    // Exactly `capacity` bytes: AddressSanitizer reports any write beyond them.
    std::unique_ptr<char[]> destination(new char[capacity]);
    const std::size_t copied = dbcs::CopyCut(destination.get(), capacity, text.Text(), isLeadByte);

    fuzz::Require(copied < capacity, "at most capacity - 1 bytes");
    fuzz::Require(destination[copied] == '\0' && std::strlen(destination.get()) == copied, "terminated after the bytes copied");
    fuzz::Require(std::memcmp(destination.get(), text.Text(), copied) == 0, "a prefix of the text");
    if (text.Length() < capacity)
        fuzz::Require(copied == text.Length(), "whole when it fits");
    else
        fuzz::Require(copied == WholeCharactersWithin(text.Text(), text.Length(), capacity - 1, isLeadByte),
            "as many whole characters as fit, never half of one");
    return 0;
}
