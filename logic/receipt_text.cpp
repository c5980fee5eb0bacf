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

// Both paths find a marker by first-and-last-byte filtering (as in Mula's
// SIMD substring search): a position is looked at closely only when it holds
// the marker's last byte and the marker's first byte stands the marker's
// length before it; the sender marker's "first byte" is the LF before its
// line, and the text's start stands for that LF. ExamineEnd is that filter
// and the close look: the byte loop runs it on every position, the SSE2 path
// only on the positions that its vector form of the same filter lets through,
// in the blocks that can hold a marker's end at all.
constexpr std::size_t kSenderEnd = kSenderMarkerLength - 1;
constexpr std::size_t kReceiptEnd = kReceiptMarkerLength - 1;
static_assert(kSenderMarker[kSenderEnd] == '>' && kReceiptMarker[0] == 'S' && kReceiptMarker[kReceiptEnd] == 'r');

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

// Just past the end of a line that has nothing but blanks left before its end
// (CR LF, a lone LF, the terminator, or a CR before it), or null. Stops at the
// first byte that cannot belong to such an end, so never reads past the
// terminator.
const char* BlankLineEnd(const char* rest)
{
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    if (*rest == '\r')
        ++rest;
    if (*rest == '\n')
        return rest + 1;
    return *rest ? nullptr : rest;
}

// Looks for each marker not found yet as ending at text[end]. Ends come in
// increasing order, so the first match of each is its first occurrence.
void ExamineEnd(const char* text, std::size_t end, Markers& found)
{
    if (text[end] == '>' && !found.SenderLine && end >= kSenderEnd
        && (end == kSenderEnd || text[end - kSenderEnd - 1] == '\n')
        && StandsAt(text + end - kSenderEnd, kSenderMarker, kSenderMarkerLength)) {
        if (const char* lineEnd = BlankLineEnd(text + end + 1)) {
            found.SenderLine = text + end - kSenderEnd;
            found.SenderLineEnd = lineEnd;
        }
    }
    if (text[end] == 'r' && !found.Receipt && end >= kReceiptEnd && text[end - kReceiptEnd] == 'S'
        && StandsAt(text + end - kReceiptEnd, kReceiptMarker, kReceiptMarkerLength))
        found.Receipt = text + end - kReceiptEnd;
}

} // namespace

Markers ScanBytes(const char* text)
{
    Markers found;
    std::size_t end = 0;
    for (; text[end] && !(found.SenderLine && found.Receipt); ++end)
        ExamineEnd(text, end, found);
    found.Terminator = text + end + std::strlen(text + end);
    return found;
}

#if ORVANE_RECEIPT_SSE2

// Compiled for SSE2 whatever the rest of the build targets, and kept out of
// AddressSanitizer's checks: these functions read whole aligned blocks, so
// past the terminator inside the block that holds it.
#define SSE2_WITHOUT_ADDRESS_SANITIZER __attribute__((target("sse2"), no_sanitize_address))

namespace {

constexpr std::size_t kBlock = 16;

// Each marker has a blank 2 or 3 bytes before its last byte: a block that
// holds neither a blank nor the terminator, after a block without a blank in
// its last 3 lanes, holds no marker's end, and is not filtered.
constexpr std::size_t kBlankBeforeEnd = 3;
static_assert(kSenderMarker[kSenderEnd - 2] == ' ' && kReceiptMarker[kReceiptEnd - kBlankBeforeEnd] == ' ');

// Where blanks are dense, the filter costs the CPU enough work per block that
// its own loads stop running ahead of it, and on a new 4 KiB page no hardware
// prefetcher does: a hint for the line this far ahead keeps the memory busy.
// It is a hint, not a read: it cannot fault and brings nothing into the pass,
// wherever the terminator is. 32 MiB of near-matches or of "X-Sender: <>"
// lines under Wine: 2.4 to 2.8 times the reference without it, 0.9 with it.
constexpr std::size_t kPrefetchAhead = 2048;

SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i LoadBlock(const char* block)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(block));
}

// The 16 bytes that end `distance` bytes before the end of the block: bytes
// of the text that the pass has read already.
SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i LoadBefore(const char* block, std::size_t distance)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block - distance));
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i Equal(__m128i bytes, char value)
{
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(value));
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline unsigned Lanes(__m128i hits)
{
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline unsigned TerminatorIn(const char* block)
{
    return Lanes(Equal(LoadBlock(block), '\0'));
}

// Lanes that hold a blank or the terminator: the two bytes with no bit set
// outside 0x20.
SSE2_WITHOUT_ADDRESS_SANITIZER inline unsigned BlankOrTerminatorIn(const char* block)
{
    return Lanes(Equal(_mm_and_si128(LoadBlock(block), _mm_set1_epi8(~' ')), '\0'));
}

// The filter on the 16 ends of the block: lanes on which a marker's last byte
// stands with its first byte in place, and the terminator's lanes. Needs a
// marker's length of text before the block.
SSE2_WITHOUT_ADDRESS_SANITIZER inline unsigned FilteredEndsOrTerminator(const char* block)
{
    const __m128i bytes = LoadBlock(block);
    const __m128i sender = _mm_and_si128(Equal(bytes, '>'), Equal(LoadBefore(block, kSenderEnd + 1), '\n'));
    const __m128i receipt = _mm_and_si128(Equal(bytes, 'r'), Equal(LoadBefore(block, kReceiptEnd), 'S'));
    return Lanes(_mm_or_si128(_mm_or_si128(sender, receipt), Equal(bytes, '\0')));
}

// The lanes before the terminator's; all lanes without one.
inline unsigned LanesBefore(unsigned terminator)
{
    return (terminator & (0u - terminator)) - 1;
}

} // namespace

SSE2_WITHOUT_ADDRESS_SANITIZER Markers ScanSse2(const char* text)
{
    Markers found;
    // The byte loop up to the first block boundary with the longer marker's
    // length of text before it, so that the vector filter reads only the text.
    const std::size_t firstBlock = (reinterpret_cast<std::uintptr_t>(text + kReceiptEnd) + kBlock - 1) / kBlock * kBlock
        - reinterpret_cast<std::uintptr_t>(text);
    std::size_t end = 0;
    for (; end != firstBlock; ++end) {
        if (!text[end]) {
            found.Terminator = text + end;
            return found;
        }
        ExamineEnd(text, end, found);
    }

    // Each block is tested for the terminator before the next is read, so the
    // reads end with the block that holds it. A block is filtered when it
    // holds a blank or the terminator, or when the block before it holds a
    // blank in its last lanes.
    unsigned blanks = BlankOrTerminatorIn(text + end);
    unsigned blanksBefore = ~0u; // the byte loop may have ended on a blank
    for (;;) {
        if (!blanks && !(blanksBefore >> (kBlock - kBlankBeforeEnd))) {
            do {
                end += kBlock;
            } while (!(blanks = BlankOrTerminatorIn(text + end)));
        }
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(text + end) + kPrefetchAhead), _MM_HINT_T0);
        if (const unsigned lanes = FilteredEndsOrTerminator(text + end)) {
            const unsigned terminator = TerminatorIn(text + end);
            for (unsigned ends = lanes & LanesBefore(terminator); ends; ends &= ends - 1)
                ExamineEnd(text, end + static_cast<std::size_t>(__builtin_ctz(ends)), found);
            if (terminator) {
                found.Terminator = text + end + __builtin_ctz(terminator);
                return found;
            }
            if (found.SenderLine && found.Receipt)
                break;
        }
        blanksBefore = blanks;
        end += kBlock;
        blanks = BlankOrTerminatorIn(text + end);
    }

    // Both found: only the terminator is left to find.
    unsigned terminator = 0;
    do {
        end += kBlock;
    } while (!(terminator = TerminatorIn(text + end)));
    found.Terminator = text + end + __builtin_ctz(terminator);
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
    if (!found.SenderLine || !found.Receipt)
        return false;

    // One move of the tail, terminator included, over the line.
    std::memmove(text + (found.SenderLine - text), found.SenderLineEnd,
        static_cast<std::size_t>(found.Terminator - found.SenderLineEnd) + 1);
    return true;
}

} // namespace receipt
