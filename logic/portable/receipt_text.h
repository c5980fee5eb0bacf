// The text rewrite behind OnSend, on plain bytes: no platform header, so that
// it also builds natively for sanitizers and fuzzers.
//
// A line starts at the text's first byte or right after an LF. The header is
// the text before its first empty line, one that holds nothing but its end:
// CR LF, a lone LF, or a CR just before the terminator (a line of blanks is
// not empty). A text without an empty line is all header.
//
// An empty sender line holds exactly "Sender: <>", then any number of blanks
// (space or tab), then its end: CR LF, a lone LF, or the terminator (a CR
// just before the terminator belongs to the line). Only one that begins in
// the header is removed: the body is never changed. A "Sender: <>" that does
// not form such a line is text like any other.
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

// What the search of a NUL-terminated text finds. It reads no further than
// the answer needs: it walks the header's lines, and stops at the header's
// end when the header holds no empty sender line; otherwise it looks for the
// receipt marker from the text's start, and stops at the first.
struct Markers {
    // The first empty sender line of the header: its "S", and the end of its
    // line: past its LF, or the terminator itself when the text ends on the line.
    const char* SenderLine = nullptr;
    const char* SenderLineEnd = nullptr;
    // The first receipt marker, wherever it stands; sought only when there
    // is an empty sender line.
    const char* Receipt = nullptr;
    // The header's empty line, when the search ends there: set exactly when
    // the text has one and no empty sender line stands before it.
    const char* HeaderEnd = nullptr;
    // The terminator, when the search read up to it: when it stopped
    // neither at the header's end nor at the receipt marker after an empty
    // sender line.
    const char* Terminator = nullptr;
};

// The search a byte at a time. Reads nothing outside the text and its
// terminator, and nothing past where it stops: this is what sanitizers and
// fuzzers run.
Markers ScanBytes(const char* text);

#if ORVANE_RECEIPT_SSE2
// The same search, 64 bytes at a time, with the same results. The header's
// walk reads aligned 16-byte blocks from the first that has a byte of text
// before it (it looks at the byte before each lane), and whole aligned
// 64-byte cache lines from the first cache line on; the receipt marker's
// search reads cache lines from the first with the pair filter's distance of
// text before it. Nothing before the text is read. Each may read past the
// terminator inside the cache line that holds it (never beyond that cache
// line, as optimized string functions do), and the walk past the header's
// end inside the cache line that holds it; AddressSanitizer would report
// those bytes.
Markers ScanSse2(const char* text);

// Moves the bytes from `from` on, the terminator included, down to `to`
// (before `from`), finding the terminator as it goes, so that the move is
// the one pass over the tail. It reads aligned 16-byte blocks, so never
// past the terminator's line, and stores a block only once it holds no
// terminator, after reading the bytes that the store overwrites: nothing
// is written past the terminator's new place.
void MoveTailSse2(char* to, const char* from);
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

// When the NUL-terminated text holds the receipt marker and its header an
// empty sender line, removes the first such line, its line end included, in
// place, with one move of the tail, and returns true. Never writes past the
// terminator; allocates nothing.
bool RemoveEmptySenderLine(char* text);

} // namespace receipt
