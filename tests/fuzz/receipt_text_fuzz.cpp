// The text rewrite behind OnSend against a plain model of it, for any bytes.
// The text lies in a block of exactly its length plus the terminator, so
// AddressSanitizer reports any read or write outside the text.
#include "logic/receipt_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/model/receipt_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ExactText text(data, size);
    const std::string original(text.Text(), text.Length());
    const std::string expected = model::Rewrite(original);

#if ORVANE_RECEIPT_SSE2
    // The 16-byte path reads past the terminator inside its block, which is
    // why it is not the default here; unchecked by AddressSanitizer, it must
    // still find what the byte loop finds.
    const receipt::Markers bytes = receipt::ScanBytes(text.Text());
    const receipt::Markers blocks = receipt::ScanSse2(text.Text());
    fuzz::Require(blocks.SenderLine == bytes.SenderLine && blocks.SenderLineEnd == bytes.SenderLineEnd
            && blocks.Receipt == bytes.Receipt && blocks.Terminator == bytes.Terminator,
        "the SSE2 search finds what the byte loop finds");
#endif

    const bool removed = receipt::RemoveEmptySenderLine(text.Text());

    fuzz::Require(removed == (expected != original), "reports a removal exactly when the model removes a line");
    fuzz::Require(text.Text() == expected, "leaves exactly the bytes of the model");
    return 0;
}
