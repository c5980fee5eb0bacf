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
    // A 2 KiB header, then a base64 attachment: what nearly every outgoing
    // message is.
    Plain,
    // "Sender: <Subject: Read Receipt fo" repeated: all of each marker but its
    // last byte, and a space at least every 14 bytes. No empty line: all header.
    NearMatches,
    // "X-Sender: <>" CR LF lines and no receipt marker: every sender marker
    // stands inside a longer header name, so none begins an empty sender line.
    // No empty line: all header.
    PrefixedSenderLines,
    // A receipt with both markers in its 2 KiB header, then an attachment.
    Receipt,
    // Three texts that no choice in the search was tuned on. A mail through
    // a mailing list, with the header such a mail carries, then an attachment.
    ListMail,
    // Base64 without a line end: all header, one long line.
    Base64Run,
    // Header lines of 8 bytes, "Cc: ab" CR LF. No empty line: all header.
    ShortLines,
};

// The kinds that hold no receipt, on which the search is timed alone.
constexpr TextKind kSearchedKinds[] = { TextKind::Plain, TextKind::NearMatches, TextKind::PrefixedSenderLines, TextKind::ListMail,
    TextKind::Base64Run, TextKind::ShortLines };

// A kind's names: in the tables, and in Google Benchmark's names.
struct KindNames {
    const char* Row;
    const char* Label;
};

inline KindNames NamesOf(TextKind kind)
{
    switch (kind) {
    case TextKind::Plain:
        return { "a mail, 2 KiB header", "plain" };
    case TextKind::NearMatches:
        return { "near-matches of both markers", "near-matches" };
    case TextKind::PrefixedSenderLines:
        return { "lines \"X-Sender: <>\", no receipt marker", "x-sender-lines" };
    case TextKind::Receipt:
        return { "a receipt, both markers in its header", "receipt" };
    case TextKind::ListMail:
        return { "untuned: a list mail, 4 KiB header", "list-mail" };
    case TextKind::Base64Run:
        return { "untuned: base64 without line ends", "base64-run" };
    case TextKind::ShortLines:
        return { "untuned: header lines of 8 bytes", "short-lines" };
    }
    return { "", "" };
}

// The sizes of the texts: a large one, smaller in a quick run, which only
// proves that the bench runs, and a small one.
inline std::size_t LargeSize(bool quick)
{
    return quick ? std::size_t(1) << 20 : std::size_t(32) << 20;
}
constexpr std::size_t kSmallSize = std::size_t(64) << 10;

// "32 MiB", or with another gap between number and unit.
inline std::string SizeName(std::size_t size, const char* gap = " ")
{
    return size >= (1u << 20) ? std::to_string(size >> 20) + gap + "MiB" : std::to_string(size >> 10) + gap + "KiB";
}

// A header of 2 KiB, its empty line included, as a mail that has passed a
// few relays carries it: folded lines, addresses in angle brackets, a
// signature in base64.
inline std::string MailHeader(bool receipt)
{
    std::string header = "Return-Path: <a@example.jp>\r\n";
    for (int hop = 0; hop < 5; ++hop) {
        const std::string n = std::to_string(hop);
        header += "Received: from mx" + n + ".example.jp (mx" + n + ".example.jp [192.0.2." + n
            + "5])\r\n\tby mail.example.net (Postfix) with ESMTPS id 4Q8x2Z1a" + n
            + "c\r\n\tfor <b@example.net>; Fri, 18 Dec 2026 09:00:0" + n + " +0900 (JST)\r\n";
    }
    header +=
        "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.jp;\r\n"
        "\ts=mail; t=1797552000; bh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\r\n"
        "\th=From:To:Subject:Date:Message-ID:MIME-Version:Content-Type;\r\n"
        "\tb=dzdVyOfAKCdLXdJOc9G2q8LoXSlEniSbav+yuU4zGeeruD00lszZVoG4ZHRNiYzR\r\n"
        "\t CaQ2Ax2S2bwe4ZxyV+TMy0rTzyqvJabcHxo8KmwRwsBnQIoU5lxBg2vUo4XlEPXn\r\n"
        "Authentication-Results: mail.example.net; spf=pass smtp.mailfrom=a@example.jp;\r\n"
        "\tdkim=pass header.d=example.jp header.s=mail; dmarc=pass header.from=example.jp\r\n"
        "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <a@example.jp>\r\n"
        "To: b@example.net\r\n";
    if (receipt)
        header += "Sender: <>\r\n";
    // clang-format off
    header += std::string("Subject: ") + (receipt ? "Read Receipt for \"Hello\"" : "Minutes") + "\r\n"
        + "Date: Fri, 18 Dec 2026 09:00:00 +0900\r\n"
          "Message-ID: <20261218090000.1234.5678@mail.example.jp>\r\n"
          "MIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed; boundary=\"b\"\r\n";
    // clang-format on
    const std::string noteName = "X-Note: ";
    header += noteName + std::string(2048 - header.size() - noteName.size() - 4, '.') + "\r\n\r\n";
    return header;
}

// The header of a mail that came through a mailing list and two providers:
// authentication results and signatures folded over many lines, list
// headers, a thread's references. Its lengths are what they come to.
inline std::string ListMailHeader()
{
    std::string header =
        "Delivered-To: b@example.net\r\n"
        "Received: by 2002:a05:7300:5c8f:b0:f1:7a3c:9e2b with SMTP id ka15csp1829313dyb;\r\n"
        "        Fri, 18 Dec 2026 01:02:03 -0800 (PST)\r\n"
        "X-Received: by 2002:a17:90b:3b4c:b0:2e2:c3f2:1a2b with SMTP id pv12-20020a17090b3b4c00b002e2c3f21a2bmr3482671pjb.17.1797552123456;\r\n"
        "        Fri, 18 Dec 2026 01:02:03 -0800 (PST)\r\n"
        "ARC-Seal: i=2; a=rsa-sha256; t=1797552123; cv=pass;\r\n"
        "        d=example.com; s=arc-20240605;\r\n"
        "        b=Xq0r2mYzW8FvJ1kP3sLdT6hNc9aRbE5uGyIoVw4xZt7QjHnMfKpBe2CsDl0AgUiO\r\n"
        "         yR3tWq8ZvX1mN5bK7cJ9hL2gF4dS6aP0oI8uY3tR5eW7qQ1zX9vC2bN4mK6jH8gF0\r\n"
        "         dS2aP4oI6uY8tR0eW2qQ4zX6vC8bN0mK2jH4gF6dS8aP0oI2uY4tR6eW8qQ0zX2vA==\r\n"
        "ARC-Message-Signature: i=2; a=rsa-sha256; c=relaxed/relaxed; d=example.com; s=arc-20240605;\r\n"
        "        h=list-unsubscribe:list-archive:list-help:list-post:list-id\r\n"
        "         :mailing-list:precedence:reply-to:to:subject:message-id:date:from\r\n"
        "         :in-reply-to:references:mime-version:dkim-signature;\r\n"
        "        bh=Vg8kq3Zt1W4mYp9sN2xR7bC5dF0hJ6lK8aE3uI1oQyT=;\r\n"
        "        fh=Tq2W8mZ4xV6bN0cK3jH5gF7dS9aP1oI3uY5tR7eW9qQ=;\r\n"
        "        b=Lm4N6bV8cX0zA2sD4fG6hJ8kL0qW2eR4tY6uI8oP0aS2dF4gH6jK8lZ0xC2vB4n\r\n"
        "         M6qW8eR0tY2uI4oP6aS8dF0gH2jK4lZ6xC8vB0nM2qW4eR6tY8uI0oP2aS4dF6gH8\r\n"
        "         jK0lZ2xC4vB6nM8qW0eR2tY4uI6oP8aS0dF2gH4jK6lZ8xC0vB2nM4qW6eR8tY0uA==\r\n"
        "ARC-Authentication-Results: i=2; mx.example.com;\r\n"
        "       dkim=pass header.i=@lists.example.org header.s=lists header.b=Hc3kP9qZ;\r\n"
        "       arc=pass (i=1 spf=pass spfdomain=example.jp dkim=pass dkdomain=example.jp dmarc=pass fromdomain=example.jp);\r\n"
        "       spf=pass (example.com: domain of list+bncBDH3@lists.example.org designates 192.0.2.41 as permitted sender) smtp.mailfrom=list+bncBDH3@lists.example.org;\r\n"
        "       dmarc=pass (p=QUARANTINE sp=QUARANTINE dis=NONE) header.from=example.jp\r\n"
        "Return-Path: <list+bncBDH3@lists.example.org>\r\n"
        "Received: from mail-sor-f41.example.org (mail-sor-f41.example.org. [192.0.2.41])\r\n"
        "        by mx.example.com with SMTPS id 98e67ed59e1d1-2e2c3f2a1b3sor4417235a91.9.2026.12.18.01.02.03\r\n"
        "        for <b@example.net>\r\n"
        "        (Example Transport Security);\r\n"
        "        Fri, 18 Dec 2026 01:02:03 -0800 (PST)\r\n"
        "Received-SPF: pass (example.com: domain of list+bncBDH3@lists.example.org designates 192.0.2.41 as permitted sender) client-ip=192.0.2.41;\r\n"
        "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed;\r\n"
        "        d=lists.example.org; s=lists; t=1797552123; x=1798156923; darn=example.net;\r\n"
        "        h=list-unsubscribe:list-archive:list-help:list-post:list-id\r\n"
        "         :mailing-list:precedence:reply-to:x-original-authentication-results\r\n"
        "         :x-original-sender:to:subject:message-id:date:from:in-reply-to\r\n"
        "         :references:mime-version:from:to:cc:subject:date:message-id:reply-to;\r\n"
        "        bh=Vg8kq3Zt1W4mYp9sN2xR7bC5dF0hJ6lK8aE3uI1oQyT=;\r\n"
        "        b=Hc3kP9qZ0aS2dF4gH6jK8lZ0xC2vB4nM6qW8eR0tY2uI4oP6aS8dF0gH2jK4lZ6x\r\n"
        "         C8vB0nM2qW4eR6tY8uI0oP2aS4dF6gH8jK0lZ2xC4vB6nM8qW0eR2tY4uI6oP8aS0\r\n"
        "         dF2gH4jK6lZ8xC0vB2nM4qW6eR8tY0uI2oP4aS6dF8gH0jK2lZ4xC6vB8nM0qW2eQ==\r\n"
        "X-Original-Sender: a@example.jp\r\n"
        "X-Original-Authentication-Results: mx.example.org;\r\n"
        "       dkim=pass header.i=@example.jp header.s=mail header.b=dzdVyOfA;\r\n"
        "       spf=pass (example.org: domain of a@example.jp designates 198.51.100.7 as permitted sender) smtp.mailfrom=a@example.jp;\r\n"
        "       dmarc=pass (p=QUARANTINE sp=QUARANTINE dis=NONE) header.from=example.jp\r\n"
        "MIME-Version: 1.0\r\n"
        "References: <20261217080000.1111.2222@mail.example.jp> <CAF3kq8Zt1W4mYp9sN2xR7bC5dF0hJ6lK8a@mail.example.com>\r\n"
        " <20261217223000.3333.4444@mail.example.jp>\r\n"
        "In-Reply-To: <20261217223000.3333.4444@mail.example.jp>\r\n"
        "From: =?UTF-8?B?5bGx55Sw5aSq6YOO?= <a@example.jp>\r\n"
        "Date: Fri, 18 Dec 2026 18:01:52 +0900\r\n"
        "Message-ID: <20261218090152.5555.6666@mail.example.jp>\r\n"
        "Subject: =?UTF-8?B?UmU6IOasoeWbnuOBruS8muitsOOBq+OBpOOBhOOBpg==?=\r\n"
        "To: members@lists.example.org\r\n"
        "Content-Type: multipart/mixed; boundary=\"000000000000a1b2c3d4e5f6a7b8\"\r\n"
        "Reply-To: members@lists.example.org\r\n"
        "Precedence: list\r\n"
        "Mailing-list: list members@lists.example.org; contact members+owners@lists.example.org\r\n"
        "List-ID: <members.lists.example.org>\r\n"
        "X-Spam-Checked-In-Group: a@example.jp\r\n"
        "List-Post: <https://lists.example.org/group/members/post>, <mailto:members@lists.example.org>\r\n"
        "List-Help: <https://support.example.org/lists/>, <mailto:members+help@lists.example.org>\r\n"
        "List-Archive: <https://lists.example.org/group/members/>\r\n"
        "List-Unsubscribe: <mailto:members+unsubscribe@lists.example.org>,\r\n"
        " <https://lists.example.org/group/members/subscribe>\r\n";
    return header + "\r\n";
}

// `lines` lines of 76 base64 digits, each ended by `lineEnd`, the same on
// every run.
inline std::string Base64(int lines, const char* lineEnd)
{
    static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::uint32_t state = 12345;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < 76; ++i) {
            state = state * 1103515245u + 12345u;
            text += kBase64[(state >> 16) % 64];
        }
        text += lineEnd;
    }
    return text;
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
    case TextKind::ShortLines:
        unit = "Cc: ab\r\n";
        break;
    case TextKind::Base64Run:
        unit = Base64(64, "");
        break;
    case TextKind::ListMail:
        text = ListMailHeader() + "--000000000000a1b2c3d4e5f6a7b8\r\nContent-Type: application/pdf\r\n\r\n";
        unit = Base64(64, "\r\n");
        break;
    case TextKind::Receipt:
    case TextKind::Plain:
        text = MailHeader(kind == TextKind::Receipt)
            + "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        unit = Base64(64, "\r\n");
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

// How far ahead the hinted reference asks for the line it will read.
constexpr std::size_t kHintDistance = 2048;

// The practical limit: the position of a byte that is absent, in a text of
// known length, 16-byte compares 4 at a time. Expects a 16-byte-aligned text.
// With kHintAhead, each line also asks for the line that far ahead: when
// other cores load the memory, that reads faster than the hardware
// prefetchers, which stop at the end of each 4 KiB page; in the cache it
// reads slower. Each pass starts on a cache line of code of its own, so that
// its time does not change with where the linker puts it: a 2 KiB header
// takes only some 16 ns, and a loop across a 64-byte boundary of code took
// half as long again.
#define BENCH_READING_PASS __attribute__((target("sse2"), noinline, aligned(64)))
template <std::size_t kHintAhead = 0>
BENCH_READING_PASS std::size_t ReferenceScan(const char* data, std::size_t size, char byte)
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

// The fastest reading pass we know that looks at every byte: the position
// of the first NUL (which no text holds before its end), length known, the
// least of 4 blocks tested once. A search faster than this by more than the
// timer's noise was not measured right.
BENCH_READING_PASS inline std::size_t LeastScan(const char* data, std::size_t size)
{
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        const auto* block = reinterpret_cast<const __m128i*>(data + at);
        const __m128i least = _mm_min_epu8(_mm_min_epu8(_mm_load_si128(block), _mm_load_si128(block + 1)),
            _mm_min_epu8(_mm_load_si128(block + 2), _mm_load_si128(block + 3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())))
            break;
    }
    for (; at < size && data[at]; ++at) {
    }
    return at;
}

// The byte no text holds, for ReferenceScan.
constexpr char kAbsentByte = '\x7f';

} // namespace bench
