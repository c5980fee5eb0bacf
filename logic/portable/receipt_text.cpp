#include "logic/portable/receipt_text.h"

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

// The search runs in up to three steps. The header, one line start at a
// time, until an empty sender line or the header's end; only when it holds
// such a line, the text from its start for the first receipt marker; when
// that is found too, the terminator, for the move. The byte loop and the
// SSE2 path decide through the same two functions, ExamineLine and
// ExamineEnd, so that the two find the same by construction.
constexpr std::size_t kReceiptEnd = kReceiptMarkerLength - 1;
constexpr char kReceiptLast = kReceiptMarker[kReceiptEnd];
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

// When nothing but blanks (spaces and tabs) stand between `rest` and the end
// of its line (CR LF, a lone LF, the terminator, or a CR before it): where
// that end stops, past its LF, or the terminator itself. Otherwise null.
// Stops at the first byte that cannot belong to such an end, so never reads
// past the terminator.
const char* LineEndAfterBlanks(const char* rest)
{
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    if (*rest == '\r')
        ++rest;
    if (*rest == '\n')
        return rest + 1;
    return *rest ? nullptr : rest;
}

// At a line start: the header's empty line, or an empty sender line. Reads
// ahead only up to the first byte that rules the line out, so never past the
// terminator.
__attribute__((noinline)) void ExamineLineCandidate(const char* line, Markers& found)
{
    if (*line == '\n' || (*line == '\r' && (line[1] == '\n' || !line[1]))) {
        found.HeaderEnd = line;
    } else if (StandsAt(line, kSenderMarker, kSenderMarkerLength)) {
        if (const char* lineEnd = LineEndAfterBlanks(line + kSenderMarkerLength)) {
            found.SenderLine = line;
            found.SenderLineEnd = lineEnd;
        }
    }
}

// What a line start holds: ExamineLine alone decides it. The byte loop runs
// it on every line start, the SSE2 path on those that its line-start filter
// cannot rule out. Only a line that starts with one of these bytes can be the
// header's empty line or an empty sender line: the test that rules out
// nearly every line stays inline.
inline void ExamineLine(const char* line, Markers& found)
{
    if (*line == '\n' || *line == '\r' || *line == kSenderMarker[0])
        ExamineLineCandidate(line, found);
}

// Whether the header's walk has ended on one of the two lines it seeks.
bool HeaderSettled(const Markers& found)
{
    return found.HeaderEnd || found.SenderLine;
}

// Looks for the receipt marker as ending at text[end]: ExamineEnd alone
// decides where it ends. The byte loop runs it on every position, the SSE2
// path on those that its filters cannot rule out.
inline void ExamineEnd(const char* text, std::size_t end, Markers& found)
{
    if (text[end] == kReceiptLast && end >= kReceiptEnd && text[end - kReceiptEnd] == kReceiptMarker[0]
        && StandsAt(text + end - kReceiptEnd, kReceiptMarker, kReceiptMarkerLength))
        found.Receipt = text + end - kReceiptEnd;
}

} // namespace

Markers ScanBytes(const char* text)
{
    Markers found;
    std::size_t end = 0;
    for (ExamineLine(text, found); !HeaderSettled(found); ExamineLine(text + ++end, found)) {
        while (text[end] && text[end] != '\n')
            ++end;
        if (!text[end]) {
            found.Terminator = text + end;
            return found;
        }
    }
    if (found.HeaderEnd)
        return found;
    for (end = 0; text[end] && !found.Receipt; ++end)
        ExamineEnd(text, end, found);
    if (!found.Receipt)
        found.Terminator = text + end;
    return found;
}

#if ORVANE_RECEIPT_SSE2

// Compiled for SSE2 whatever the rest of the build targets, and kept out of
// AddressSanitizer's checks: these functions read whole aligned blocks, so
// past the terminator inside the cache line that holds it.
#define SSE2_WITHOUT_ADDRESS_SANITIZER __attribute__((target("sse2"), no_sanitize_address))

namespace {

// The unit of every read: an aligned 64-byte cache line, in four 16-byte
// blocks. ("Line" alone means a line of the text.)
constexpr std::size_t kCacheLine = 64;
constexpr std::size_t kBlock = 16;

// How far before the marker's byte at `end` its nearest space stands.
constexpr std::size_t SpaceBefore(const char* marker, std::size_t end)
{
    std::size_t distance = 1;
    while (marker[end - distance] != ' ')
        ++distance;
    return distance;
}
constexpr std::size_t kSpaceReach = SpaceBefore(kReceiptMarker, kReceiptEnd);
static_assert(kSpaceReach < kCacheLine, "a cache line's tail is all that the next one's space filter asks about");

// LF and CR, which start an empty line, lie at most this far above LF; a
// tab, which starts a folded line, lies below it.
constexpr char kLineEndAbove = '\r' - '\n';

constexpr std::size_t kPairDistance = 10;
constexpr char kPairValue = kReceiptLast ^ kReceiptMarker[kReceiptEnd - kPairDistance];

SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i LoadBlock(const char* block)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(block));
}

// The 16 bytes that begin `distance` bytes before the block. Each step
// starts its blocks far enough into the text that they never lie before it:
// they lie in cache lines that the step reads anyway, in the text, or in the
// terminator's cache line past the terminator. So this reads back across a
// cache line, and at a page's first cache line across a page, safely: those
// bytes are the text's.
SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i LoadBefore(const char* block, std::size_t distance)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block - distance));
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i Bytes(char value)
{
    return _mm_set1_epi8(value);
}

// The filters. The SSE2 path rules out whole cache lines with them, and runs
// ExamineLine on every lane that the line-start filter lets through before
// the terminator, and ExamineEnd on every lane that the pair filter lets
// through, in order. Between them the filters let through the terminator and
// every lane where a step can find something (their constants are taken from
// the markers, or checked against them), so that the path finds what the
// byte loop finds, and no cache line is skipped past the text.
//
// The line-start filter, for the header: a lane right after an LF whose
// byte lies from LF to CR or is the "S" of "Sender: <>". An empty line
// starts with LF or CR, an empty sender line with "S"; the header's other
// lines start with a name or, folded, with a blank, so that nearly every
// line of a header is ruled out whole, and most of those the filter lets
// through are a "Subject:" or "Sender:" line.
//
// For the receipt marker, two more. The space filter: the marker has a space
// kSpaceReach bytes before its last byte. A cache line without a space,
// after one without a space in its last kSpaceReach bytes, holds no
// marker's end. So it lets through spaces, not ends: it only finds the cache
// line from which the pair filter looks again, and a marker that ends in a
// cache line's first lanes is covered by the rule about the one before.
// This skips most of an attachment (base64, where spaces are rare) at about
// the cost of reading it, but no cache line where spaces are dense. The pair
// filter: the marker's last byte XOR the byte kPairDistance before it gives
// kPairValue, which few pairs of bytes in words or header lines give. So it
// takes over at the first cache line that the space filter lets through,
// and hands back after the first that it lets through itself when that
// one's last kSpaceReach bytes hold no space.
//
// Each filter gives for a block the bytes that are zero on the lanes it
// lets through; TerminatorAlone lets through only the terminator.
SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i TerminatorAlone(const char* block)
{
    return LoadBlock(block);
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i LineStartOrTerminator(const char* block)
{
    const __m128i bytes = LoadBlock(block);
    const __m128i lineEnd = _mm_subs_epu8(_mm_sub_epi8(bytes, Bytes('\n')), Bytes(kLineEndAbove));
    const __m128i first = _mm_min_epu8(lineEnd, _mm_xor_si128(bytes, Bytes(kSenderMarker[0])));
    return _mm_min_epu8(bytes, _mm_or_si128(first, _mm_xor_si128(LoadBefore(block, 1), Bytes('\n'))));
}

// A space and the terminator are the two bytes with no bit set outside 0x20.
SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i SpaceOrTerminator(const char* block)
{
    return _mm_and_si128(LoadBlock(block), Bytes(~' '));
}

SSE2_WITHOUT_ADDRESS_SANITIZER inline __m128i PairOrTerminator(const char* block)
{
    const __m128i bytes = LoadBlock(block);
    return _mm_min_epu8(bytes, _mm_xor_si128(_mm_xor_si128(bytes, LoadBefore(block, kPairDistance)), Bytes(kPairValue)));
}

using Filter = __m128i (*)(const char*);

SSE2_WITHOUT_ADDRESS_SANITIZER inline unsigned ZeroLanes(__m128i filtered)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(filtered, _mm_setzero_si128())));
}

// Whether the filter lets any lane of the cache line through: one test for
// its four blocks.
template <Filter Filtered>
SSE2_WITHOUT_ADDRESS_SANITIZER inline bool LetsAnyThrough(const char* cacheLine)
{
    return ZeroLanes(_mm_min_epu8(_mm_min_epu8(Filtered(cacheLine), Filtered(cacheLine + kBlock)),
               _mm_min_epu8(Filtered(cacheLine + 2 * kBlock), Filtered(cacheLine + 3 * kBlock))))
        != 0;
}

// The lanes of the cache line, or of its first kBlocks blocks, that the
// filter lets through, byte i on bit i.
template <Filter Filtered, std::size_t kBlocks = kCacheLine / kBlock>
SSE2_WITHOUT_ADDRESS_SANITIZER inline std::uint64_t LanesLetThrough(const char* cacheLine)
{
    std::uint64_t lanes = 0;
    for (std::size_t block = 0; block != kBlocks * kBlock; block += kBlock)
        lanes |= std::uint64_t { ZeroLanes(Filtered(cacheLine + block)) } << block;
    return lanes;
}

// The first cache line from text + end on that the filter lets through,
// with a hint for the one kPrefetchAhead ahead of each that it skips. A function
// of its own: inlined into the scan, the 32-bit build runs short of its
// eight vector registers and loads the filters' constants again for every
// block.
template <Filter Filtered>
__attribute__((noinline)) SSE2_WITHOUT_ADDRESS_SANITIZER std::size_t FirstLetThrough(const char* text, std::size_t end)
{
    for (; !LetsAnyThrough<Filtered>(text + end); end += kCacheLine)
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(text + end) + kPrefetchAhead), _MM_HINT_T0);
    return end;
}

// The lanes before the terminator's; all lanes without one.
inline std::uint64_t LanesBefore(std::uint64_t terminatorLane)
{
    return (terminatorLane & (0 - terminatorLane)) - 1;
}

inline std::size_t FirstLane(std::uint64_t lanes)
{
    return static_cast<std::size_t>(__builtin_ctzll(lanes));
}

// The offset of the first `unit`-aligned boundary with `before` bytes of
// text before it.
inline std::size_t FirstBoundary(const char* text, std::size_t before, std::size_t unit)
{
    const auto start = reinterpret_cast<std::uintptr_t>(text);
    return (start + before + unit - 1) / unit * unit - start;
}

// ExamineLine on each lane that the line-start filter lets through in the
// kBlocks blocks from text + end, before the terminator, until the header's
// walk ends. True at the terminator, which it then records.
template <std::size_t kBlocks>
SSE2_WITHOUT_ADDRESS_SANITIZER bool ExamineLineStarts(const char* text, std::size_t end, Markers& found)
{
    const std::uint64_t terminatorLane = LanesLetThrough<TerminatorAlone, kBlocks>(text + end);
    for (std::uint64_t starts = LanesLetThrough<LineStartOrTerminator, kBlocks>(text + end) & LanesBefore(terminatorLane);
         starts && !HeaderSettled(found); starts &= starts - 1)
        ExamineLine(text + end + FirstLane(starts), found);
    if (!terminatorLane || HeaderSettled(found))
        return false;
    found.Terminator = text + end + FirstLane(terminatorLane);
    return true;
}

// The header's walk: true when it ended on one of its two lines, false at
// the terminator, which it then records.
SSE2_WITHOUT_ADDRESS_SANITIZER bool WalkHeader(const char* text, Markers& found)
{
    // The byte loop up to the first block with a byte of text before it, so
    // that the filter reads nothing before the text; then single blocks up
    // to the first cache line. The filter looks at the line starts from
    // there on, so at the one there a second time, which finds nothing new.
    // Each block is tested for the terminator before the next is read, and
    // ExamineLine's own reads ahead stop at it.
    ExamineLine(text, found);
    const std::size_t firstBlock = FirstBoundary(text, 1, kBlock);
    std::size_t end = 0;
    for (; end != firstBlock && !HeaderSettled(found); ++end) {
        if (!text[end]) {
            found.Terminator = text + end;
            return false;
        }
        if (text[end] == '\n')
            ExamineLine(text + end + 1, found);
    }
    for (; end != FirstBoundary(text, end, kCacheLine) && !HeaderSettled(found); end += kBlock) {
        if (ExamineLineStarts<1>(text, end, found))
            return false;
    }
    for (; !HeaderSettled(found); end += kCacheLine) {
        end = FirstLetThrough<LineStartOrTerminator>(text, end);
        if (ExamineLineStarts<kCacheLine / kBlock>(text, end, found))
            return false;
    }
    return true;
}

} // namespace

SSE2_WITHOUT_ADDRESS_SANITIZER Markers ScanSse2(const char* text)
{
    Markers found;
    if (!WalkHeader(text, found) || found.HeaderEnd)
        return found;

    // The receipt marker, from the text's start. The byte loop up to the
    // first cache line with the pair filter's distance of text before it, so
    // that the filters read nothing before the text.
    const std::size_t firstCacheLine = FirstBoundary(text, kPairDistance, kCacheLine);
    std::size_t end = 0;
    for (; end != firstCacheLine && !found.Receipt; ++end) {
        if (!text[end]) {
            found.Terminator = text + end;
            return found;
        }
        ExamineEnd(text, end, found);
    }

    // Whenever the space filter is asked, spaceInTail tells whether any of
    // the last kSpaceReach bytes before text + end is a space: it may be at
    // the start, where the byte loop may have ended on one, and later it is
    // taken from the tail of each cache line that the pair filter lets
    // through.
    bool spaceInTail = true;
    while (!found.Receipt) {
        if (!spaceInTail)
            end = FirstLetThrough<SpaceOrTerminator>(text, end);
        end = FirstLetThrough<PairOrTerminator>(text, end);
        const std::uint64_t terminatorLane = LanesLetThrough<TerminatorAlone>(text + end);
        for (std::uint64_t ends = LanesLetThrough<PairOrTerminator>(text + end) & LanesBefore(terminatorLane);
             ends && !found.Receipt; ends &= ends - 1)
            ExamineEnd(text, end + FirstLane(ends), found);
        if (terminatorLane && !found.Receipt) {
            found.Terminator = text + end + FirstLane(terminatorLane);
            return found;
        }
        spaceInTail = LanesLetThrough<SpaceOrTerminator>(text + end) >> (kCacheLine - kSpaceReach);
        end += kCacheLine;
    }

    return found;
}

namespace {

// The bytes up to `end` or the terminator, whichever comes first, each read
// before it is written. True at the terminator.
inline bool CopyBytes(char*& to, const char*& from, const char* end)
{
    for (; from != end; ++to, ++from) {
        *to = *from;
        if (!*from)
            return true;
    }
    return false;
}

} // namespace

SSE2_WITHOUT_ADDRESS_SANITIZER void MoveTailSse2(char* to, const char* from)
{
    const auto misalignment = reinterpret_cast<std::uintptr_t>(from) % kBlock;
    if (CopyBytes(to, from, misalignment ? from + (kBlock - misalignment) : from))
        return;
    for (__m128i block; !ZeroLanes(block = LoadBlock(from)); to += kBlock, from += kBlock)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
    CopyBytes(to, from, nullptr);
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

} // namespace

Markers Scan(const char* text)
{
#if ORVANE_RECEIPT_SSE2
    if (UsesSse2())
        return ScanSse2(text);
#endif
    return ScanBytes(text);
}

bool RemoveEmptySenderLine(char* text)
{
    const Markers found = Scan(text);
    if (!found.SenderLine || !found.Receipt)
        return false;

    // One move of the tail, terminator included, over the line. The scan
    // hands back positions in a text it only reads; the line's is turned
    // into one in the writable text by its offset, not by a cast.
    char* line = text + (found.SenderLine - text);
#if ORVANE_RECEIPT_SSE2
    if (UsesSse2()) {
        MoveTailSse2(line, found.SenderLineEnd);
        return true;
    }
#endif
    std::memmove(line, found.SenderLineEnd, std::strlen(found.SenderLineEnd) + 1);
    return true;
}

} // namespace receipt
