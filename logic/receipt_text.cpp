#include "logic/receipt_text.h"

#include <cstdint>
#include <cstring>

#if ORVANE_RECEIPT_SSE2
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_ADDRESS_SANITIZER 1
#endif
#endif

namespace receipt {

namespace {

// Each marker holds exactly one ':', so the pass stops only at colons and
// looks for both markers around each.
constexpr std::size_t kSenderColon = 6;
constexpr std::size_t kReceiptColon = 7;
static_assert(kSenderMarker[kSenderColon] == ':' && kReceiptMarker[kReceiptColon] == ':');

// Compares up to the first differing byte: the terminator differs from every
// marker byte, so this never reads past it.
bool StandsAt(const char* at, const char* marker, std::size_t markerLength)
{
    for (std::size_t i = 0; i < markerLength; ++i) {
        if (at[i] != marker[i])
            return false;
    }
    return true;
}

// Checks both markers around the colon at text + colon, each unless already
// found. Colons come in increasing order, so the first match of each marker
// is its first occurrence.
void ExamineColon(const char* text, std::size_t colon, Markers& found)
{
    if (!found.Sender && colon >= kSenderColon
        && StandsAt(text + colon - kSenderColon, kSenderMarker, kSenderMarkerLength))
        found.Sender = text + colon - kSenderColon;
    if (!found.Receipt && colon >= kReceiptColon
        && StandsAt(text + colon - kReceiptColon, kReceiptMarker, kReceiptMarkerLength))
        found.Receipt = text + colon - kReceiptColon;
}

} // namespace

Markers ScanBytes(const char* text)
{
    Markers found;
    const char* at = text;
    for (; *at; ++at) {
        if (*at == ':')
            ExamineColon(text, static_cast<std::size_t>(at - text), found);
    }
    found.Terminator = at;
    return found;
}

#if ORVANE_RECEIPT_SSE2

// Only these functions use SSE2; the rest of the build keeps its own ISA.
#define ORVANE_SSE2 __attribute__((target("sse2"), no_sanitize_address))

namespace {

constexpr std::size_t kBlock = 16;

// Blocks filtered in one run after a colon, before the check whether colons
// still come.
constexpr int kRunBlocks = 16;

// The last bytes of each marker, which none of its near-matches has: the '>'
// of "Sender: <>" and the "or" of "Subject: Read Receipt for".
constexpr std::size_t kSenderEnd = kSenderMarkerLength - 1;
constexpr std::size_t kReceiptEnd = kReceiptMarkerLength - 1;
static_assert(kSenderMarker[kSenderEnd] == '>');
static_assert(kReceiptMarker[kReceiptEnd - 1] == 'o' && kReceiptMarker[kReceiptEnd] == 'r');

// A marker ends at most this far after its colon.
constexpr std::size_t kColonToEnd = kReceiptEnd - kReceiptColon;
static_assert(kColonToEnd >= kSenderEnd - kSenderColon && kColonToEnd <= 2 * kBlock);

ORVANE_SSE2 inline __m128i LoadBlock(const char* block)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(block));
}

ORVANE_SSE2 inline unsigned Lanes(__m128i hits)
{
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// Where a byte is either the value (in every lane) or NUL: min(b, b ^ value)
// is 0 exactly there.
ORVANE_SSE2 inline __m128i ValueOrNul(__m128i bytes, __m128i value)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_xor_si128(bytes, value)), _mm_setzero_si128());
}

ORVANE_SSE2 inline unsigned TerminatorIn(__m128i bytes)
{
    return Lanes(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
}

ORVANE_SSE2 inline unsigned ColonsIn(const char* block)
{
    return Lanes(_mm_cmpeq_epi8(LoadBlock(block), _mm_set1_epi8(':')));
}

// Lanes of the block on which a marker may end, and the terminator's. Reads
// the byte before the block too, which the pass has read already.
ORVANE_SSE2 inline unsigned EndsOrTerminator(const char* block)
{
    const __m128i bytes = LoadBlock(block);
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block - 1));
    const __m128i receiptEnd = _mm_and_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('r')), _mm_cmpeq_epi8(before, _mm_set1_epi8('o')));
    return Lanes(_mm_or_si128(ValueOrNul(bytes, _mm_set1_epi8('>')), receiptEnd));
}

// From the aligned block on, the first block that holds a colon or the
// terminator. Each block is tested before the next is read, so the reads end
// with the block that holds the terminator.
ORVANE_SSE2 const char* NextColonOrTerminator(const char* block)
{
    __m128i colon = _mm_set1_epi8(':');
    // Kept in a register: folded into each compare as a memory operand, it
    // would cost every block a third load.
    __asm__("" : "+x"(colon));
    for (;; block += 4 * kBlock) {
        if (Lanes(ValueOrNul(LoadBlock(block), colon)))
            return block;
        if (Lanes(ValueOrNul(LoadBlock(block + kBlock), colon)))
            return block + kBlock;
        if (Lanes(ValueOrNul(LoadBlock(block + 2 * kBlock), colon)))
            return block + 2 * kBlock;
        if (Lanes(ValueOrNul(LoadBlock(block + 3 * kBlock), colon)))
            return block + 3 * kBlock;
    }
}

// From the aligned block on, the block that holds the terminator, and the
// terminator's lane.
ORVANE_SSE2 const char* NextTerminator(const char* block, unsigned& lanes)
{
    for (;; block += kBlock) {
        if ((lanes = TerminatorIn(LoadBlock(block))))
            return block;
    }
}

// Checks both markers as ending on each of the lanes, in increasing order.
void ExamineEnds(const char* text, const char* block, unsigned lanes, Markers& found)
{
    for (; lanes; lanes &= lanes - 1) {
        const std::size_t end = static_cast<std::size_t>(block - text) + __builtin_ctz(lanes);
        if (!found.Sender && end >= kSenderEnd && StandsAt(text + end - kSenderEnd, kSenderMarker, kSenderMarkerLength))
            found.Sender = text + end - kSenderEnd;
        if (!found.Receipt && end >= kReceiptEnd
            && StandsAt(text + end - kReceiptEnd, kReceiptMarker, kReceiptMarkerLength))
            found.Receipt = text + end - kReceiptEnd;
    }
}

} // namespace

ORVANE_SSE2 Markers ScanSse2(const char* text)
{
    Markers found;
    // Byte by byte past the first block boundary: nothing before the text is
    // read, and each block read later has a byte of the text before it.
    const char* at = text;
    do {
        if (!*at) {
            found.Terminator = at;
            return found;
        }
        if (*at == ':')
            ExamineColon(text, static_cast<std::size_t>(at - text), found);
        ++at;
    } while (reinterpret_cast<std::uintptr_t>(at) % kBlock);

    unsigned lanes = 0;
    while (!found.Sender || !found.Receipt) {
        // Most text holds no colon: only a colon can begin a run of blocks in
        // which the markers' ends are looked for.
        at = NextColonOrTerminator(at);
        for (;;) {
            const char* const runEnd = at + kRunBlocks * kBlock;
            for (; at != runEnd; at += kBlock) {
                if (!(lanes = EndsOrTerminator(at)))
                    continue;
                if (const unsigned terminator = TerminatorIn(LoadBlock(at))) {
                    ExamineEnds(text, at, lanes & ((terminator & (0u - terminator)) - 1), found);
                    found.Terminator = at + __builtin_ctz(terminator);
                    return found;
                }
                ExamineEnds(text, at, lanes, found);
                if (found.Sender && found.Receipt)
                    break;
            }
            if (at != runEnd) {
                at += kBlock;
                break;
            }
            // A colon in the last two blocks may belong to a marker that ends
            // after them: the run goes on.
            if (!(ColonsIn(at - 2 * kBlock) | ColonsIn(at - kBlock)))
                break;
        }
    }
    at = NextTerminator(at, lanes);
    found.Terminator = at + __builtin_ctz(lanes);
    return found;
}

#endif

Markers Scan(const char* text)
{
#if ORVANE_RECEIPT_SSE2 && !defined(ORVANE_ADDRESS_SANITIZER)
    if (__builtin_cpu_supports("sse2"))
        return ScanSse2(text);
#endif
    return ScanBytes(text);
}

bool RemoveEmptySenderLine(char* text)
{
    const Markers found = Scan(text);
    if (!found.Sender || !found.Receipt)
        return false;

    char* line = text + (found.Sender - text);
    const std::size_t left = static_cast<std::size_t>(found.Terminator - found.Sender);
    if (left < kRemovedLength) {
        *line = '\0';
        return true;
    }
    // One move of the tail, terminator included, over the removed bytes.
    std::memmove(line, line + kRemovedLength, left - kRemovedLength + 1);
    return true;
}

} // namespace receipt
