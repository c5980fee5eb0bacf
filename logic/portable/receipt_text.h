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

// An offset that the search did not find (as std::string::npos).
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// What the search of a NUL-terminated text finds, as offsets into it. It
// reads no further than the answer needs: it walks the header's lines, and
// stops at the header's end when the header holds no empty sender line;
// otherwise it looks for the receipt marker from the text's start, and stops
// at the first.
struct Findings {
    // The first empty sender line of the header: its "S", and the end of its
    // line: past its LF, or the terminator itself when the text ends on the line.
    std::size_t SenderLine = kNone;
    std::size_t SenderLineEnd = kNone;
    // The first receipt marker, wherever it stands; sought only when there
    // is an empty sender line.
    std::size_t Receipt = kNone;
    // The header's empty line, when the search ends there: set exactly when
    // the text has one and no empty sender line stands before it.
    std::size_t HeaderEnd = kNone;
    // The terminator, when the search read up to it: when it stopped
    // neither at the header's end nor at the receipt marker after an empty
    // sender line.
    std::size_t Terminator = kNone;
};

// The search a byte at a time. Reads nothing outside the text and its
// terminator, and nothing past where it stops: this is what sanitizers check.
Findings ScanBytes(const char* text);

// Moves the bytes from `from` on, the terminator included, down to `to`
// (before `from`) with memmove.
void MoveTailBytes(char* to, const char* from);

#if ORVANE_RECEIPT_SSE2
// The same search, 64 bytes at a time, with the same results. It reads
// whole aligned blocks, so past the terminator, and past the header's end,
// inside the aligned 64-byte line that holds it: what it may read and why
// that cannot fault stands beside each of its reads in receipt_text.cpp.
// Kept out of AddressSanitizer's checks, which would report those bytes;
// the tests hold it against guarded pages instead.
Findings ScanSse2(const char* text);

// The same move as MoveTailBytes, finding the terminator as it goes, so
// that the move is the one pass over the tail. Its contract stands beside it.
void MoveTailSse2(char* to, const char* from);
#endif

// A search and the move that goes with it.
struct Path {
    Findings (*Scan)(const char* text);
    void (*MoveTail)(char* to, const char* from);
};

// The path this build runs on this processor: SSE2 where the processor has
// it, except under AddressSanitizer, where the byte loop runs.
Path ChosenPath();

// When the NUL-terminated text holds the receipt marker and its header an
// empty sender line, removes the first such line, its line end included, in
// place, with one move of the tail, and returns true. Never writes past the
// terminator; allocates nothing. Chooses its path once a call, the one that
// ChosenPath gives.
bool RemoveEmptySenderLine(char* text);

} // namespace receipt
