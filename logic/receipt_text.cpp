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

// Bytes after the colon that tell a marker from its near-matches: the '>' of
// "Sender: <>", and the "or" that ends "Subject: Read Receipt for", whose
// 'o' then sits in the same lane of the next block.
constexpr std::size_t kSenderCloseOffset = kSenderMarkerLength - 1 - kSenderColon;
constexpr std::size_t kReceiptEndOffset = kReceiptMarkerLength - 2 - kReceiptColon;
static_assert(kSenderMarker[kSenderColon + kSenderCloseOffset] == '>');
static_assert(kReceiptEndOffset == kBlock && kReceiptMarker[kReceiptColon + kReceiptEndOffset] == 'o'
    && kReceiptMarker[kReceiptColon + kReceiptEndOffset + 1] == 'r');

ORVANE_SSE2 inline __m128i LoadBlock(const char* block)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(block));
}

ORVANE_SSE2 inline unsigned LanesEqual(__m128i bytes, char value)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(value))));
}

struct Terminator {
    ORVANE_SSE2 static unsigned Lanes(const char* block) { return LanesEqual(LoadBlock(block), '\0'); }
};

struct ColonOrTerminator {
    ORVANE_SSE2 static unsigned Lanes(const char* block)
    {
        const __m128i bytes = LoadBlock(block);
        // min(b, b ^ ':') is 0 exactly where b is 0 or ':'.
        return LanesEqual(_mm_min_epu8(bytes, _mm_xor_si128(bytes, _mm_set1_epi8(':'))), '\0');
    }
};

// From the aligned block on, the first block with a lane of Hits, and those
// lanes. Each block is tested before the next is read, so the reads end with
// the block that holds the terminator.
template <typename Hits>
ORVANE_SSE2 const char* NextHit(const char* block, unsigned& lanes)
{
    for (;; block += 4 * kBlock) {
        if ((lanes = Hits::Lanes(block)))
            return block;
        if ((lanes = Hits::Lanes(block + kBlock)))
            return block + kBlock;
        if ((lanes = Hits::Lanes(block + 2 * kBlock)))
            return block + 2 * kBlock;
        if ((lanes = Hits::Lanes(block + 3 * kBlock)))
            return block + 3 * kBlock;
    }
}

// The colons of the block that may begin a marker. Reads up to 17 bytes past
// the block: only for a block whose next block holds no terminator either.
ORVANE_SSE2 inline unsigned LikelyMarkerColons(const char* block)
{
    const __m128i colons = _mm_cmpeq_epi8(LoadBlock(block), _mm_set1_epi8(':'));
    const __m128i close = _mm_cmpeq_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + kSenderCloseOffset)), _mm_set1_epi8('>'));
    const __m128i end = _mm_and_si128(
        _mm_cmpeq_epi8(LoadBlock(block + kReceiptEndOffset), _mm_set1_epi8('o')),
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + kReceiptEndOffset + 1)),
            _mm_set1_epi8('r')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(colons, _mm_or_si128(close, end))));
}

void ExamineColons(const char* text, const char* block, unsigned lanes, Markers& found)
{
    for (; lanes; lanes &= lanes - 1)
        ExamineColon(text, static_cast<std::size_t>(block - text) + __builtin_ctz(lanes), found);
}

} // namespace

ORVANE_SSE2 Markers ScanSse2(const char* text)
{
    Markers found;
    // Byte by byte up to the first block boundary: nothing before the text is read.
    const char* at = text;
    for (; reinterpret_cast<std::uintptr_t>(at) % kBlock; ++at) {
        if (!*at) {
            found.Terminator = at;
            return found;
        }
        if (*at == ':')
            ExamineColon(text, static_cast<std::size_t>(at - text), found);
    }

    unsigned lanes = 0;
    while (!found.Sender || !found.Receipt) {
        at = NextHit<ColonOrTerminator>(at, lanes);
        if (const unsigned terminator = Terminator::Lanes(at)) {
            const unsigned beforeTerminator = (terminator & (0u - terminator)) - 1;
            ExamineColons(text, at, lanes & beforeTerminator, found);
            found.Terminator = at + __builtin_ctz(terminator);
            return found;
        }
        const char* next = at + kBlock;
        // Close to the terminator the filter could read too far: every colon is checked.
        ExamineColons(text, at, Terminator::Lanes(next) ? lanes : LikelyMarkerColons(at), found);
        at = next;
    }
    at = NextHit<Terminator>(at, lanes);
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
