#include "logic/portable/receipt_text.h"

#include <cassert>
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

// The search runs in up to two steps: the header, one line start at a time,
// until an empty sender line or the header's end; and only when it holds
// such a line, the text from its start for the first receipt marker. The
// byte loop and the SSE2 path decide through the same two functions,
// ExamineLine and ExamineMarkerEnd; the SSE2 path runs them on every
// position that its filters let through, and each filter lets through every
// position where they can find something, so the two find the same.
constexpr std::size_t kReceiptLastAt = kReceiptMarkerLength - 1;
constexpr char kReceiptLast = kReceiptMarker[kReceiptLastAt];
static_assert(kReceiptMarker[0] == 'S' && kReceiptLast == 'r');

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

// When nothing but blanks (spaces and tabs) stand between text + at and the
// end of its line (CR LF, a lone LF, the terminator, or a CR before it):
// where that end stops, past its LF, or the terminator itself. Otherwise
// kNone. Stops at the first byte that cannot belong to such an end, so never
// reads past the terminator.
std::size_t LineEndAfterBlanks(const char* text, std::size_t at)
{
    while (text[at] == ' ' || text[at] == '\t')
        ++at;
    if (text[at] == '\r')
        ++at;
    if (text[at] == '\n')
        return at + 1;
    return text[at] ? kNone : at;
}

// At a line start: the header's empty line, or an empty sender line; true
// when it is one of them. Reads ahead only up to the first byte that rules
// the line out, so never past the terminator.
__attribute__((noinline)) bool ExamineLineCandidate(const char* text, std::size_t line, Findings& found)
{
    const char* at = text + line;
    if (*at == '\n' || (*at == '\r' && (at[1] == '\n' || !at[1]))) {
        found.HeaderEnd = line;
        return true;
    }
    if (!StandsAt(at, kSenderMarker, kSenderMarkerLength))
        return false;
    const std::size_t lineEnd = LineEndAfterBlanks(text, line + kSenderMarkerLength);
    if (lineEnd == kNone)
        return false;
    found.SenderLine = line;
    found.SenderLineEnd = lineEnd;
    return true;
}

// What the line that starts at `line`, in the text, holds, and whether the
// header's walk ends there: ExamineLine alone decides it. Only a line that
// starts with one of these bytes can be the header's empty line or an empty
// sender line: the test that rules out nearly every line stays inline. The
// start comes as a pointer, which the LF walk has in hand; the offset is
// worked out only for a line that passes the test.
inline bool ExamineLine(const char* text, const char* line, Findings& found)
{
    // LF to CR in one unsigned compare: the two between are ruled out by
    // ExamineLineCandidate.
    const auto first = static_cast<unsigned char>(*line);
    return (static_cast<unsigned char>(first - '\n') <= '\r' - '\n' || first == kSenderMarker[0])
        && ExamineLineCandidate(text, static_cast<std::size_t>(line - text), found);
}

// Looks for the receipt marker as having its last byte at text[last]:
// ExamineMarkerEnd alone decides where a marker stands. Reads only bytes
// before text + last, and those of the marker up to the first that differs.
inline void ExamineMarkerEnd(const char* text, std::size_t last, Findings& found)
{
    if (text[last] == kReceiptLast && last >= kReceiptLastAt && text[last - kReceiptLastAt] == kReceiptMarker[0]
        && StandsAt(text + last - kReceiptLastAt, kReceiptMarker, kReceiptMarkerLength))
        found.Receipt = last - kReceiptLastAt;
}

} // namespace

Findings ScanBytes(const char* text)
{
    Findings found;
    std::size_t at = 0;
    while (!ExamineLine(text, text + at, found)) {
        while (text[at] && text[at] != '\n')
            ++at;
        if (!text[at]) {
            found.Terminator = at;
            return found;
        }
        ++at;
    }
    if (found.HeaderEnd != kNone)
        return found;
    for (at = 0; text[at] && found.Receipt == kNone; ++at)
        ExamineMarkerEnd(text, at, found);
    if (found.Receipt == kNone)
        found.Terminator = at;
    return found;
}

void MoveTailBytes(char* to, const char* from)
{
    std::memmove(to, from, std::strlen(from) + 1);
}

#if ORVANE_RECEIPT_SSE2

// Compiled for SSE2 whatever the rest of the build targets, and kept out of
// AddressSanitizer's checks: these functions read whole aligned blocks.
#define SSE2_WITHOUT_ADDRESS_SANITIZER __attribute__((target("sse2"), no_sanitize_address))

// On the functions whose loops the search spends its time in: each starts
// on a cache line of code of its own, so that their speed does not change
// with where the linker puts them (the mail header took up to a fifth
// longer in one placement than in another).
#define HOT_LOOPS __attribute__((aligned(64)))

namespace {

// The unit of every read: an aligned 64-byte cache line, in four 16-byte
// blocks. ("Line" alone means a line of the text.)
constexpr std::size_t kCacheLine = 64;
constexpr std::size_t kBlock = 16;

// The offset of the first `unit`-aligned boundary at or after text + at.
inline std::size_t FirstBoundary(const char* text, std::size_t at, std::size_t unit)
{
    const auto start = reinterpret_cast<std::uintptr_t>(text);
    return (start + at + unit - 1) / unit * unit - start;
}

// For the debug builds' checks: whether the text's bytes in the cache line
// before the one that holds text + at hold no terminator. Every read comes
// in order of the cache lines, so a read one cache line too far finds the
// terminator there; the bytes it looks at lie in the text, or in that
// cache line before the terminator.
[[maybe_unused]] bool CacheLineReached(const char* text, std::size_t at)
{
    const std::size_t into = reinterpret_cast<std::uintptr_t>(text + at) % kCacheLine;
    const std::size_t start = at > into ? at - into : 0;
    const std::size_t before = start > kCacheLine ? kCacheLine : start;
    return !std::memchr(text + start - before, 0, before);
}

// The one aligned read. Contract: text + at is 16-byte aligned, and no
// terminator stands before the cache line that holds it. Then that cache
// line lies from the text's first cache line to the terminator's, and the
// block from text + at on: the block holds no byte before the text, and
// lies on a page that holds a byte of the text, since a page is a whole
// number of cache lines. It may hold bytes past the terminator, or past the
// header's end, inside that cache line.
SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i Block(const char* text, std::size_t at)
{
    assert(reinterpret_cast<std::uintptr_t>(text + at) % kBlock == 0);
    assert(CacheLineReached(text, at));
    return _mm_load_si128(reinterpret_cast<const __m128i*>(text + at));
}

// The 16 bytes that begin `distance` bytes before the block at text + at.
// Contract: Block's for text + at, and at least `distance` (at most a
// block) bytes of text before it. Then its bytes before the block are the
// text's (they stand before a cache line that no terminator comes before,
// or in that cache line before text + at), and the rest are the block's.
SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i BlockBefore(const char* text, std::size_t at, std::size_t distance)
{
    assert(distance <= kBlock && at >= distance);
    assert(reinterpret_cast<std::uintptr_t>(text + at) % kBlock == 0);
    assert(CacheLineReached(text, at));
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at - distance));
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i Bytes(char value)
{
    return _mm_set1_epi8(value);
}

// The filters. Each gives for the block at text + at the bytes that are
// zero on the lanes it lets through; each lets the terminator through, and
// each call below keeps its blocks' contract. The SSE2 path runs
// ExamineLine or ExamineMarkerEnd on the lanes let through, in order, up to
// the terminator.
//
// For the header, two. LineEndOrTerminator lets through every LF, and the
// walk examines the line start after each one, a byte it reads on its own.
// LineStartOrTerminator lets through a lane right after an LF whose byte is
// at most CR or is the "S" of "Sender: <>": an empty line starts with LF or
// CR, an empty sender line with "S". It also lets through a folded line's
// tab, which ExamineLine rules out: looser, but one test less a block.
SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i LineEndOrTerminator(const char* text, std::size_t at)
{
    const __m128i bytes = Block(text, at);
    return _mm_min_epu8(bytes, _mm_xor_si128(bytes, Bytes('\n')));
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i LineStartOrTerminator(const char* text, std::size_t at)
{
    const __m128i bytes = Block(text, at);
    const __m128i first = _mm_min_epu8(_mm_subs_epu8(bytes, Bytes('\r')), _mm_xor_si128(bytes, Bytes(kSenderMarker[0])));
    // Zero after an LF, and on the terminator, whose byte `first` lets through.
    const __m128i afterLineEnd = _mm_min_epu8(_mm_xor_si128(BlockBefore(text, at, 1), Bytes('\n')), bytes);
    return _mm_or_si128(first, afterLineEnd);
}

// For the receipt marker, two more. The space filter: the marker has a space
// kSpaceReach bytes before its last byte. A cache line without a space,
// after one without a space in its last kSpaceReach bytes, holds no
// marker's last byte. So it lets through spaces, not markers: it only finds
// the cache line from which the pair filter looks again. This skips most of
// an attachment (base64, where spaces are rare) at about the cost of
// reading it, but no cache line where spaces are dense. The pair filter:
// the marker's last byte XOR the byte kPairDistance before it gives
// kPairValue, which few pairs of bytes in words or header lines give. So it
// takes over at the first cache line that the space filter lets through,
// and hands back after the first that it lets through itself when that
// one's last kSpaceReach bytes hold no space.
constexpr std::size_t SpaceBefore(const char* marker, std::size_t last)
{
    std::size_t distance = 1;
    while (marker[last - distance] != ' ')
        ++distance;
    return distance;
}
constexpr std::size_t kSpaceReach = SpaceBefore(kReceiptMarker, kReceiptLastAt);
static_assert(kSpaceReach < kCacheLine / 2, "a cache line's tail, in its upper half, is all that the next one's space filter asks about");

constexpr std::size_t kPairDistance = 10;
constexpr char kPairValue = kReceiptLast ^ kReceiptMarker[kReceiptLastAt - kPairDistance];

// A space and the terminator are the two bytes with no bit set outside 0x20.
SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i SpaceOrTerminator(const char* text, std::size_t at)
{
    return _mm_and_si128(Block(text, at), Bytes(~' '));
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i PairOrTerminator(const char* text, std::size_t at)
{
    const __m128i bytes = Block(text, at);
    return _mm_min_epu8(bytes, _mm_xor_si128(_mm_xor_si128(bytes, BlockBefore(text, at, kPairDistance)), Bytes(kPairValue)));
}

using Filter = __m128i (*)(const char* text, std::size_t at);

SSE2_WITHOUT_ADDRESS_SANITIZER inline unsigned ZeroLanes(__m128i filtered)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(filtered, _mm_setzero_si128())));
}

// Whether the filter lets any lane of the cache line at text + at through:
// one test for its four blocks.
template <Filter Filtered>
SSE2_WITHOUT_ADDRESS_SANITIZER inline bool LetsAnyThrough(const char* text, std::size_t at)
{
    return ZeroLanes(_mm_min_epu8(_mm_min_epu8(Filtered(text, at), Filtered(text, at + kBlock)),
               _mm_min_epu8(Filtered(text, at + 2 * kBlock), Filtered(text, at + 3 * kBlock))))
        != 0;
}

// Lanes of a cache line, byte i on bit i, in two halves of 32: a 32-bit
// build keeps each in a register.
struct Lanes {
    std::uint32_t Low;
    std::uint32_t High;
};

// The lanes of the cache line at text + at that the filter lets through.
template <Filter Filtered>
SSE2_WITHOUT_ADDRESS_SANITIZER inline Lanes LanesLetThrough(const char* text, std::size_t at)
{
    return { ZeroLanes(Filtered(text, at)) | ZeroLanes(Filtered(text, at + kBlock)) << kBlock,
        ZeroLanes(Filtered(text, at + 2 * kBlock)) | ZeroLanes(Filtered(text, at + 3 * kBlock)) << kBlock };
}

// The same for the one block at text + at.
template <Filter Filtered>
SSE2_WITHOUT_ADDRESS_SANITIZER inline Lanes BlockLanesLetThrough(const char* text, std::size_t at)
{
    return { ZeroLanes(Filtered(text, at)), 0 };
}

// The LFs of the block at text + at, and of the cache line there, for a
// cache line that the walk has found no terminator in: one compare a block.
SSE2_WITHOUT_ADDRESS_SANITIZER inline std::uint32_t BlockLineEnds(const char* text, std::size_t at)
{
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Block(text, at), Bytes('\n'))));
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline Lanes LineEndLanes(const char* text, std::size_t at)
{
    return { BlockLineEnds(text, at) | BlockLineEnds(text, at + kBlock) << kBlock,
        BlockLineEnds(text, at + 2 * kBlock) | BlockLineEnds(text, at + 3 * kBlock) << kBlock };
}

// The first cache line from text + at on, before text + end, that the
// filter lets through; end when there is none. Two cache lines a round,
// each tested before the next is read: half the loop's own work. A function
// of its own: inlined into its caller, the 32-bit build runs short of its
// eight vector registers and loads the filters' constants again for every
// block.
template <Filter Filtered>
__attribute__((noinline)) HOT_LOOPS SSE2_WITHOUT_ADDRESS_SANITIZER std::size_t FirstLetThrough(const char* text, std::size_t at, std::size_t end = kNone)
{
    for (; at != end; at += kCacheLine) {
        if (LetsAnyThrough<Filtered>(text, at) || (at += kCacheLine) == end || LetsAnyThrough<Filtered>(text, at))
            return at;
    }
    return at;
}

// The first cache line from text + at on that may hold an LF or the
// terminator: one with a byte of at most LF, which the least of its four
// blocks shows, in one test a cache line. It lets through tabs and other
// control bytes too, after which the LF walk finds no LF.
__attribute__((noinline)) HOT_LOOPS SSE2_WITHOUT_ADDRESS_SANITIZER std::size_t FirstWithLineEnd(const char* text, std::size_t at)
{
    for (;; at += kCacheLine) {
        const __m128i least = _mm_min_epu8(_mm_min_epu8(Block(text, at), Block(text, at + kBlock)),
            _mm_min_epu8(Block(text, at + 2 * kBlock), Block(text, at + 3 * kBlock)));
        if (ZeroLanes(_mm_subs_epu8(least, Bytes('\n'))))
            return at;
    }
}

// Whether the cache line at text + at holds the terminator: the least of its
// four blocks shows it, in one test.
SSE2_WITHOUT_ADDRESS_SANITIZER inline bool HoldsTerminator(const char* text, std::size_t at)
{
    return ZeroLanes(_mm_min_epu8(_mm_min_epu8(Block(text, at), Block(text, at + kBlock)),
        _mm_min_epu8(Block(text, at + 2 * kBlock), Block(text, at + 3 * kBlock))));
}

// examine(at + i), at an offset or a pointer, for each lane i set, lowest
// first, until it answers true; whether it did. `examined` counts the calls.
template <typename Position, typename Examine>
inline bool ExaminesLanes(Position at, Lanes lanes, int& examined, Examine examine)
{
    for (; lanes.Low; lanes.Low &= lanes.Low - 1, ++examined) {
        if (examine(at + static_cast<std::size_t>(__builtin_ctz(lanes.Low))))
            return true;
    }
    for (at += kCacheLine / 2; lanes.High; lanes.High &= lanes.High - 1, ++examined) {
        if (examine(at + static_cast<std::size_t>(__builtin_ctz(lanes.High))))
            return true;
    }
    return false;
}

// In order, each of the lanes from text + at that a filter let through,
// each the terminator or kToLine bytes before a line start: at the
// terminator records it; otherwise examines that line start. True when the
// walk ends, at the terminator or on one of its lines. kAfterLineEnd for
// LineEndOrTerminator's LFs (an LF is not the terminator, so the byte after
// it is the text's), kAtLineStart for LineStartOrTerminator's lanes.
constexpr std::size_t kAfterLineEnd = 1;
constexpr std::size_t kAtLineStart = 0;

template <std::size_t kToLine>
__attribute__((always_inline)) inline bool ExamineUpToTerminator(const char* text, std::size_t at, Lanes lanes, Findings& found)
{
    int examined = 0;
    return ExaminesLanes(at, lanes, examined, [&](std::size_t lane) {
        if (text[lane])
            return ExamineLine(text, text + lane + kToLine, found);
        found.Terminator = lane;
        return true;
    });
}

// The same for the LFs that LineEndLanes gives, of a cache line that holds
// no terminator.
__attribute__((always_inline)) inline bool ExamineAfterEachLineEnd(const char* text, std::size_t at, Lanes lanes, int& examined, Findings& found)
{
    return ExaminesLanes(text + at + 1, lanes, examined, [&](const char* line) { return ExamineLine(text, line, found); });
}

// A cache line with more LFs than this is dense: the walk takes the
// line-start filter for the next kDenseStretch cache lines (16 KiB), then
// counts again.
constexpr int kFewLineEnds = 3;
constexpr std::size_t kDenseStretch = 256;

// The walk's last cache line, the one that holds the terminator: each LF,
// then the terminator, which it records unless the walk ends before.
__attribute__((noinline)) SSE2_WITHOUT_ADDRESS_SANITIZER void WalkLastCacheLine(const char* text, std::size_t at, Findings& found)
{
    ExamineUpToTerminator<kAfterLineEnd>(text, at, LanesLetThrough<LineEndOrTerminator>(text, at), found);
}

// The header's walk while its LFs are dense, from the cache line at text +
// at, which no terminator comes before: the line-start filter for the next
// kDenseStretch cache lines. The walk goes on from the offset it returns, or
// ended when that is kNone. A function of its own, so that the LF walk's
// loop keeps its registers: this one's blocks spill.
__attribute__((noinline)) SSE2_WITHOUT_ADDRESS_SANITIZER std::size_t WalkDenseStretch(const char* text, std::size_t at, Findings& found)
{
    // The line-start filter looks at the byte before each lane, so at a
    // line start that the LF walk looked at already, too; each cache line it
    // reads is one that no terminator came before.
    for (const std::size_t end = at + kDenseStretch * kCacheLine; (at = FirstLetThrough<LineStartOrTerminator>(text, at, end)) != end;
         at += kCacheLine) {
        if (ExamineUpToTerminator<kAtLineStart>(text, at, LanesLetThrough<LineStartOrTerminator>(text, at), found))
            return kNone;
    }
    // Back to the LF walk, which looks after each LF of its own cache line:
    // the line start after an LF that ends the last one comes first.
    return text[at - 1] == '\n' && ExamineLine(text, text + at, found) ? kNone : at;
}

// The header's walk, until the terminator, which it then records, or one of
// its two lines. Its stride follows the text. A cache line without an LF is
// skipped by a loop that tests it once; one with a few is walked by its LFs,
// and only the byte after each is looked at; while they are dense, the
// line-start filter rules out every line start but those that begin with
// few bytes, in one pass over each block.
SSE2_WITHOUT_ADDRESS_SANITIZER void WalkHeader(const char* text, Findings& found)
{
    // Bytes up to the first block, then single blocks up to the first cache
    // line: nothing before the text is read, and each is tested for the
    // terminator before the next is read.
    if (ExamineLine(text, text, found))
        return;
    std::size_t at = 0;
    for (const std::size_t firstBlock = FirstBoundary(text, 0, kBlock); at != firstBlock; ++at) {
        if (!text[at]) {
            found.Terminator = at;
            return;
        }
        if (text[at] == '\n' && ExamineLine(text, text + at + 1, found))
            return;
    }
    for (const std::size_t firstCacheLine = FirstBoundary(text, at, kCacheLine); at != firstCacheLine; at += kBlock) {
        if (ExamineUpToTerminator<kAfterLineEnd>(text, at, BlockLanesLetThrough<LineEndOrTerminator>(text, at), found))
            return;
    }

    for (;;) {
        // The cache line that holds the terminator is walked by its LFs and
        // the terminator; each cache line before it by its LFs alone.
        if (HoldsTerminator(text, at))
            return WalkLastCacheLine(text, at, found);
        const Lanes lineEnds = LineEndLanes(text, at);
        if (!(lineEnds.Low | lineEnds.High)) {
            at = FirstWithLineEnd(text, at + kCacheLine);
            continue;
        }
        int examined = 0;
        if (ExamineAfterEachLineEnd(text, at, lineEnds, examined, found))
            return;
        at += kCacheLine;
        if (examined <= kFewLineEnds)
            continue;
        at = WalkDenseStretch(text, at, found);
        if (at == kNone)
            return;
    }
}

// The receipt marker, from the text's start: the byte loop up to the first
// cache line with the pair filter's distance of text before it, so that the
// filters read nothing before the text; then cache lines.
SSE2_WITHOUT_ADDRESS_SANITIZER void FindReceipt(const char* text, Findings& found)
{
    std::size_t at = 0;
    for (const std::size_t firstCacheLine = FirstBoundary(text, kPairDistance, kCacheLine); at != firstCacheLine; ++at) {
        if (!text[at]) {
            found.Terminator = at;
            return;
        }
        ExamineMarkerEnd(text, at, found);
        if (found.Receipt != kNone)
            return;
    }

    // Whenever the space filter is asked, spaceInTail tells whether any of
    // the last kSpaceReach bytes before text + at is a space: it may be at
    // the start, where the byte loop may have ended on one, and later it is
    // taken from the tail of each cache line that the pair filter lets
    // through.
    bool spaceInTail = true;
    for (;;) {
        if (!spaceInTail)
            at = FirstLetThrough<SpaceOrTerminator>(text, at);
        at = FirstLetThrough<PairOrTerminator>(text, at);
        int examined = 0;
        const bool ended = ExaminesLanes(at, LanesLetThrough<PairOrTerminator>(text, at), examined, [&](std::size_t last) {
            if (!text[last]) {
                found.Terminator = last;
                return true;
            }
            ExamineMarkerEnd(text, last, found);
            return found.Receipt != kNone;
        });
        if (ended)
            return;
        spaceInTail = LanesLetThrough<SpaceOrTerminator>(text, at).High >> (kCacheLine / 2 - kSpaceReach);
        at += kCacheLine;
    }
}

// The bytes from `at` on up to and with the terminator, each read before
// the byte at the same offset from `to` is written.
void CopyToTerminator(char* to, const char* from, std::size_t at)
{
    while ((to[at] = from[at]))
        ++at;
}

} // namespace

HOT_LOOPS SSE2_WITHOUT_ADDRESS_SANITIZER Findings ScanSse2(const char* text)
{
    Findings found;
    WalkHeader(text, found);
    if (found.SenderLine != kNone)
        FindReceipt(text, found);
    return found;
}

// Contract: `from` points into a NUL-terminated text and `to` before it,
// in the same writable buffer. It reads the tail once: bytes up to its
// first block, then aligned blocks and cache lines through Block, each only
// once no terminator stood in what it read before, so never past the
// terminator's cache line. It stores a block or a cache line only once it
// holds no terminator, after reading the bytes that the store overwrites
// (they lie before `from` or in what it has just read): nothing is written
// past the terminator's new place.
HOT_LOOPS SSE2_WITHOUT_ADDRESS_SANITIZER void MoveTailSse2(char* to, const char* from)
{
    assert(to < from);
    std::size_t at = 0;
    for (const std::size_t firstBlock = FirstBoundary(from, 0, kBlock); at != firstBlock; ++at) {
        if (!(to[at] = from[at]))
            return;
    }
    for (const std::size_t firstCacheLine = FirstBoundary(from, at, kCacheLine); at != firstCacheLine; at += kBlock) {
        const __m128i block = Block(from, at);
        if (ZeroLanes(block))
            return CopyToTerminator(to, from, at);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
    }
    for (;; at += kCacheLine) {
        const __m128i first = Block(from, at), second = Block(from, at + kBlock);
        const __m128i third = Block(from, at + 2 * kBlock), fourth = Block(from, at + 3 * kBlock);
        if (ZeroLanes(_mm_min_epu8(_mm_min_epu8(first, second), _mm_min_epu8(third, fourth))))
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + kBlock), second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 2 * kBlock), third);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 3 * kBlock), fourth);
    }
    for (__m128i block; !ZeroLanes(block = Block(from, at)); at += kBlock)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
    CopyToTerminator(to, from, at);
}

#endif

namespace {

bool UsesSse2()
{
#if ORVANE_RECEIPT_SSE2 && !defined(ORVANE_ADDRESS_SANITIZER)
    return __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

template <Findings (*Scan)(const char*), void (*MoveTail)(char*, const char*)>
bool RemoveWith(char* text)
{
    const Findings found = Scan(text);
    if (found.SenderLine == kNone || found.Receipt == kNone)
        return false;
    // One move of the tail, terminator included, over the line.
    MoveTail(text + found.SenderLine, text + found.SenderLineEnd);
    return true;
}

} // namespace

Path ChosenPath()
{
#if ORVANE_RECEIPT_SSE2
    if (UsesSse2())
        return { &ScanSse2, &MoveTailSse2 };
#endif
    return { &ScanBytes, &MoveTailBytes };
}

bool RemoveEmptySenderLine(char* text)
{
#if ORVANE_RECEIPT_SSE2
    if (UsesSse2())
        return RemoveWith<&ScanSse2, &MoveTailSse2>(text);
#endif
    return RemoveWith<&ScanBytes, &MoveTailBytes>(text);
}

} // namespace receipt
