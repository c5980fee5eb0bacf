// The text rewrite behind OnSend against a plain model of it, for any bytes
// at any alignment. The input's first byte places the text: its low six bits
// are how far past a 64-byte boundary the text starts, and it fills the bytes
// before the text. The rest of the input is the text, which ends its block,
// so that AddressSanitizer reports any read or write past it, and before it
// as far as the poisoned bytes there reach.
#include "logic/receipt_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/model/receipt_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzz::ExactText text(data + 1, size - 1, data[0] % 64u, static_cast<char>(data[0]));
    const std::string original(text.Text(), text.Length());
    const std::string expected = model::Rewrite(original);

#if ORVANE_RECEIPT_SSE2
    // The SSE2 path reads past the terminator inside its line, which is why
    // it is not the default here; unchecked by AddressSanitizer, it must
    // still find what the byte loop finds.
    const receipt::Markers bytes = receipt::ScanBytes(text.Text());
    const receipt::Markers lines = receipt::ScanSse2(text.Text());
    fuzz::Require(lines.SenderLine == bytes.SenderLine && lines.SenderLineEnd == bytes.SenderLineEnd
            && lines.Receipt == bytes.Receipt && lines.Terminator == bytes.Terminator,
        "the SSE2 search finds what the byte loop finds");
#endif

    const bool removed = receipt::RemoveEmptySenderLine(text.Text());

    fuzz::Require(removed == (expected != original), "reports a removal exactly when the model removes a line");
    fuzz::Require(text.Text() == expected, "leaves exactly the bytes of the model");
    return 0;
}
