// The texts OnSend is timed on, built the same way natively and under Wine,
// and the baselines it is measured against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace bench {

enum class TextKind {
    // Headers and a base64 attachment: what nearly every outgoing message is.
    Plain,
    // "Sender: <Subject: Read Receipt fo" repeated: all of each marker but its
    // last byte, and a space at least every 14 bytes.
    NearMatches,
    // "X-Sender: <>" CR LF lines and no receipt marker: every sender marker
    // stands inside a longer header name, so none begins an empty sender line.
    PrefixedSenderLines,
    // A receipt with its empty sender line among the headers, then an attachment.
    Receipt,
};

inline const char* KindName(TextKind kind)
{
    switch (kind) {
    case TextKind::Plain:
        return "an ordinary message";
    case TextKind::NearMatches:
        return "near-matches of both markers";
    case TextKind::PrefixedSenderLines:
        return "lines \"X-Sender: <>\", no receipt marker";
    case TextKind::Receipt:
        return "both markers";
    }
    return "";
}

// Exactly `size` bytes of the kind (the terminator not counted).
inline std::string MakeText(TextKind kind, std::size_t size)
{
    std::string text;
    std::string unit;
    switch (kind) {
    case TextKind::NearMatches:
        unit = "Sender: <Subject: Read Receipt fo";
        break;
    case TextKind::PrefixedSenderLines:
        unit = "X-Sender: <>\r\n";
        break;
    case TextKind::Receipt:
        text = "Sender: <>\r\n";
        [[fallthrough]];
    case TextKind::Plain:
        text = "From: a@example.jp\r\nTo: b@example.jp\r\n" + text
            + "Subject: Read Receipt for \"Hello\"\r\nDate: Fri, 18 Dec 2026 09:00:00 +0900\r\n"
              "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
              "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        if (kind == TextKind::Plain)
            text.replace(text.find("Read Receipt for"), 16, "Minutes");
        static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::uint32_t state = 12345;
        for (int line = 0; line < 64; ++line) {
            for (int i = 0; i < 76; ++i) {
                state = state * 1103515245u + 12345u;
                unit += kBase64[(state >> 16) % 64];
            }
            unit += "\r\n";
        }
        break;
    }
    while (text.size() < size)
        text += unit;
    text.resize(size);
    return text;
}

// A NUL-terminated copy of a text in a 64-byte-aligned buffer of its own,
// with the original kept to restore it after a rewrite.
class AlignedText {
public:
    explicit AlignedText(std::string text)
        : Original(std::move(text))
        , Storage(Original.size() + 1 + kAlignment)
    {
        const auto base = reinterpret_cast<std::uintptr_t>(Storage.data());
        Start = Storage.data() + (kAlignment - base % kAlignment) % kAlignment;
        Restore();
    }

    void Restore() { std::memcpy(Start, Original.c_str(), Original.size() + 1); }
    char* Data() const { return Start; }
    const std::string& Text() const { return Original; }
    std::size_t Size() const { return Original.size(); }

private:
    static constexpr std::size_t kAlignment = 64;
    std::string Original;
    std::vector<char> Storage;
    char* Start;
};

// The practical limit: the position of a byte that is absent, in a text of
// known length, 16-byte compares 4 at a time. Expects a 16-byte-aligned text.
// With kHintAhead, each line also asks for the line that far ahead, as the
// search does as it skips lines: when other cores load the memory, that
// reads faster than the hardware prefetchers, which stop at the end of each
// 4 KiB page; in the cache it reads slower.
template <std::size_t kHintAhead = 0>
__attribute__((target("sse2"))) inline std::size_t ReferenceScan(const char* data, std::size_t size, char byte)
{
    const __m128i wanted = _mm_set1_epi8(byte);
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        if (kHintAhead)
            _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(data + at) + kHintAhead), _MM_HINT_T0);
        const auto* block = reinterpret_cast<const __m128i*>(data + at);
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_load_si128(block), wanted), _mm_cmpeq_epi8(_mm_load_si128(block + 1), wanted)),
            _mm_or_si128(_mm_cmpeq_epi8(_mm_load_si128(block + 2), wanted), _mm_cmpeq_epi8(_mm_load_si128(block + 3), wanted)));
        if (_mm_movemask_epi8(hits))
            break;
    }
    for (; at < size && data[at] != byte; ++at) {
    }
    return at;
}

// The byte no text holds, for ReferenceScan.
constexpr char kAbsentByte = '\x7f';

} // namespace bench
