// The text rewrite behind OnSend, on plain bytes: no platform header, so that
// it also builds natively for sanitizers and fuzzers.
//
// An empty sender line starts at the text's first byte or right after an LF,
// holds exactly "Sender: <>", then any number of blanks (space or tab), then
// its end: CR LF, a lone LF, or the terminator (a CR just before the
// terminator belongs to the line). A "Sender: <>" that does not form such a
// line is text like any other.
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

// What one pass over a NUL-terminated text finds.
struct Markers {
    // The first empty sender line: its "S", and just past its line end (past
    // its LF, or its terminator when the text ends on the line).
    const char* SenderLine = nullptr;
    const char* SenderLineEnd = nullptr;
    // The first receipt marker, anywhere in the text.
    const char* Receipt = nullptr;
    const char* Terminator = nullptr;
};

// The pass a byte at a time. Reads nothing outside the text and its
// terminator: this is what sanitizers and fuzzers run.
Markers ScanBytes(const char* text);

#if ORVANE_RECEIPT_SSE2
// The same pass, 64 bytes at a time, with the same results. It reads whole
// 64-byte-aligned lines from the first boundary in the text on, and so may
// read past the terminator inside the line that holds it (never beyond it,
// so never across a page, as optimized string functions do);
// AddressSanitizer would report those bytes. Nothing before the text is read.
Markers ScanSse2(const char* text);
#endif

// Where other cores load the memory, or the filters give the CPU enough work
// per line that its own loads stop running ahead of it, a new 4 KiB page
// starts cold, for no hardware prefetcher crosses into it: as ScanSse2 skips
// a line, a hint for the line this far ahead keeps the memory busy. It is a
// hint, not a read: it cannot fault and brings nothing into the pass,
// wherever the terminator is. The bench's 32 MiB rows show what it buys, and
// its reference reads with the same hint.
constexpr std::size_t kPrefetchAhead = 2048;

// The search OnSend uses: SSE2 when the processor has it, except in builds
// under AddressSanitizer.
Markers Scan(const char* text);

// When the NUL-terminated text holds the receipt marker and an empty sender
// line, removes the first such line, its line end included, in place, with
// one move of the tail, and returns true. Never writes past the terminator;
// allocates nothing.
bool RemoveEmptySenderLine(char* text);

} // namespace receipt
