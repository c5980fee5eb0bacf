// The text rewrite behind OnSend, on plain bytes: no platform header, so that
// it also builds natively for sanitizers and fuzzers.
#pragma once

#include <cstddef>

// The SSE2 search exists on x86 only; everywhere else the byte loop runs.
#if defined(__i386__) || defined(__x86_64__)
#define ORVANE_RECEIPT_SSE2 1
#else
#define ORVANE_RECEIPT_SSE2 0
#endif

namespace receipt {

constexpr char kSenderMarker[] = "Sender: <>";
constexpr char kReceiptMarker[] = "Subject: Read Receipt for";
constexpr std::size_t kSenderMarkerLength = sizeof kSenderMarker - 1;
constexpr std::size_t kReceiptMarkerLength = sizeof kReceiptMarker - 1;

// The sender marker and the two bytes after it: in a header line, its CR LF.
constexpr std::size_t kRemovedLength = kSenderMarkerLength + 2;

// Where the markers first stand in a NUL-terminated text, each searched from
// the text's first byte, and where its terminator is.
struct Markers {
    const char* Sender = nullptr;
    const char* Receipt = nullptr;
    const char* Terminator = nullptr;
};

// Both searches fused into one pass, a byte at a time. Reads nothing outside
// the text and its terminator: this is what sanitizers and fuzzers run.
Markers ScanBytes(const char* text);

#if ORVANE_RECEIPT_SSE2
// The same pass, 16 bytes at a time, with the same results. It reads whole
// 16-byte-aligned blocks from the first boundary in the text on, and so may
// read past the terminator inside the block that holds it (never beyond it,
// so never across a page); AddressSanitizer would report those bytes.
Markers ScanSse2(const char* text);
#endif

// The search OnSend uses: SSE2 when the processor has it, except in builds
// under AddressSanitizer.
Markers Scan(const char* text);

// When the NUL-terminated text holds both markers, removes the empty sender
// line that begins at the first sender marker, in place, and returns true.
// A marker with fewer than two bytes after it is removed up to the terminator.
// Never writes past the terminator; allocates nothing.
bool RemoveEmptySenderLine(char* text);

} // namespace receipt
