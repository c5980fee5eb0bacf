// The text rewrite behind OnSend against a plain model of it, for any bytes.
// The text lies in a block of exactly its length plus the terminator, so
// AddressSanitizer reports any read or write outside the text.
#include "logic/receipt_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"

namespace {

// Both markers searched from the start; when both are there, the 12 bytes
// from the first sender marker go, or everything from it to the end when
// fewer than two bytes follow it (erase stops at the end by itself).
std::string ModelRewrite(std::string text, bool& removed)
{
    const std::size_t sender = text.find("Sender: <>");
    removed = sender != std::string::npos && text.find("Subject: Read Receipt for") != std::string::npos;
    if (removed)
        text.erase(sender, 12);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ExactText text(data, size);
    bool modelRemoved = false;
    const std::string expected = ModelRewrite(std::string(text.Text(), text.Length()), modelRemoved);

#if ORVANE_RECEIPT_SSE2
    // The 16-byte path reads past the terminator inside its block, which is
    // why it is not the default here; unchecked by AddressSanitizer, it must
    // still find what the byte loop finds.
    const receipt::Markers bytes = receipt::ScanBytes(text.Text());
    const receipt::Markers blocks = receipt::ScanSse2(text.Text());
    fuzz::Require(blocks.Sender == bytes.Sender && blocks.Receipt == bytes.Receipt
            && blocks.Terminator == bytes.Terminator,
        "the SSE2 search finds what the byte loop finds");
#endif

    const bool removed = receipt::RemoveEmptySenderLine(text.Text());

    fuzz::Require(removed == modelRemoved, "reports a removal exactly when both markers are there");
    fuzz::Require(text.Text() == expected, "leaves exactly the bytes of the model");
    return 0;
}
