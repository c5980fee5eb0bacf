// The text rewrite behind OnSend against a plain model of it, for any bytes
// at any alignment. The input's first byte places the text: its low six bits
// are how far past a 64-byte boundary the text starts, and it fills the bytes
// before the text. The rest of the input is the text, which ends its block,
// so that AddressSanitizer reports any checked read or write past it, and
// before it as far as the poisoned bytes there reach. The SSE2 search and
// move are kept out of its checks (they read whole aligned blocks): they are
// held against the byte loop and the model instead, and the unit tests hold
// their reads against guarded pages. Where the search stops is held
// against the model too: at the header's end, unless the header holds an
// empty sender line.
#include "logic/portable/receipt_text.h"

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

    const receipt::Findings bytes = receipt::ScanBytes(text.Text());
    const model::Findings findings = model::Find(original);
    fuzz::Require(bytes.SenderLine == findings.Line.Begin && bytes.SenderLineEnd == findings.Line.End && bytes.Receipt == findings.Receipt
            && bytes.HeaderEnd == findings.HeaderEnd && bytes.Terminator == findings.Terminator,
        "the byte loop finds what the model finds, and stops where it does");
#if ORVANE_RECEIPT_SSE2
    // The SSE2 path reads past the terminator inside its line, which is why
    // it is not the default here; unchecked by AddressSanitizer, it must
    // still find what the byte loop finds.
    const receipt::Findings lines = receipt::ScanSse2(text.Text());
    fuzz::Require(lines.SenderLine == bytes.SenderLine && lines.SenderLineEnd == bytes.SenderLineEnd
            && lines.Receipt == bytes.Receipt && lines.HeaderEnd == bytes.HeaderEnd && lines.Terminator == bytes.Terminator,
        "the SSE2 search finds what the byte loop finds");

    // The SSE2 move, which the rewrite uses where the SSE2 search runs.
    if (findings.Line.Begin != std::string::npos) {
        fuzz::ExactText moved(data + 1, size - 1, data[0] % 64u, static_cast<char>(data[0]));
        receipt::MoveTailSse2(moved.Text() + findings.Line.Begin, moved.Text() + findings.Line.End);
        fuzz::Require(std::string(moved.Text()) == original.substr(0, findings.Line.Begin) + original.substr(findings.Line.End),
            "the SSE2 move leaves the text without the line");
    }
#endif

    const bool removed = receipt::RemoveEmptySenderLine(text.Text());

    fuzz::Require(removed == (expected != original), "reports a removal exactly when the model removes a line");
    fuzz::Require(text.Text() == expected, "leaves exactly the bytes of the model");
    return 0;
}
