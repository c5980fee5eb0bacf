// The table of targets that OnSend is held to, measured the same way natively
// and under Wine: in one process, as a ratio of times to the reference scan
// of what a header reader must read of the same text: its header, up to and
// with its empty line, or the whole text when it has none.
//
// The reference is the limit only when it reads the text at least as fast as
// the search can. So it sees the text as warm as the search does: a text
// that sat untouched while something slow ran (a strstr pass takes 50
// reference passes) has partly left the shared cache, and the first pass
// that follows pays for bringing it back; when that pass was always the
// reference's, the search came out faster than the limit. The two alternate,
// each sample after an untimed call of its own, with nothing else between
// them. And it reads as well as the search: each of its samples is the
// faster of the plain scan and the scan with the search's hint ahead, which
// reads faster while other cores load the memory. A ratio below
// kLowestSoundRatio still says that the reference was not the limit: the
// table is then no measurement, and fails.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "logic/portable/receipt_text.h"
#include "tools/bench/bench_texts.h"
#include "tools/model/receipt_model.h"

namespace bench {

constexpr double kLowestSoundRatio = 0.9;

// Seconds per call of work(), over `calls` calls. The barrier keeps the
// compiler from doing the work once for all calls.
template <typename Work>
double PerCall(int calls, Work work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        work();
        // clang-format off
        asm volatile("" ::: "memory");
        // clang-format on
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

// Makes the compiler compute a result that nothing reads.
template <typename T>
void Keep(const T& value)
{
    // clang-format off
    asm volatile("" : : "r,m"(value) : "memory");
    // clang-format on
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Keeps the timing thread on the processor it starts on: a move to another
// core, with a cache of its own, would cost whichever sample it fell in.
inline void StayOnThisProcessor()
{
#ifdef _WIN32
    SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << GetCurrentProcessorNumber());
#else
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
#endif
}

class TargetTable {
public:
    // quick: one repetition on smaller texts, to prove that the bench runs;
    // it prints no verdict, and fails only on a wrong result, not on a ratio.
    TargetTable(bool quick, const char* subject)
        : Quick(quick)
        , Large(LargeSize(quick))
        , Repetitions(quick ? 1 : 9)
        , Subject(subject)
    {
    }

    // Every row of the rewrite's targets. rewrite(char* text) is what is
    // timed: the export under Wine, the rewrite itself natively.
    template <typename Rewrite>
    void Run(Rewrite rewrite)
    {
        std::printf(
            "%s; ratios are medians over %d repetitions of its time against the yardstick,\n"
            "the reference scan (SSE2, length known, 4 x 16 bytes) of what a reader must read, the two\n"
            "alternating: the header up to and with its empty line, or the whole text when it has none.\n\n",
            Subject, Repetitions);
        std::printf("%-38s %7s %-11s %10s %10s %7s %8s   %s\n", "text", "size", "yardstick", "yard. us", "OnSend us", "ratio",
            "/ whole", "target");
        ScanRow(TextKind::Plain, Large, 3, rewrite);
        ScanRow(TextKind::Plain, kSmallSize, 3, rewrite);
        ScanRow(TextKind::NearMatches, Large, 1.5, rewrite);
        ScanRow(TextKind::PrefixedSenderLines, Large, 1.5, rewrite);
        ScanRow(TextKind::NearMatches, kSmallSize, 2.5, rewrite);
        ScanRow(TextKind::PrefixedSenderLines, kSmallSize, 2.5, rewrite);
        RewriteRow(Large, rewrite);
    }

    // Records a target's verdict and gives its text for the table.
    std::string Verdict(bool met, const char* target)
    {
        if (Quick)
            return std::string(target) + " (quick run)";
        AllMet = AllMet && met;
        return std::string(target) + (met ? "  met" : "  MISSED");
    }

    // Records why the figures mean nothing.
    void Fail(const std::string& why) { Failures.push_back(why); }

    // The last lines of the table; the exit code, 1 when the figures mean nothing.
    int Finish() const
    {
        std::printf("\n");
        for (const std::string& why : Failures)
            std::printf("FAILED: %s\n", why.c_str());
        if (!Failures.empty())
            return 1;
        if (!Quick)
            std::printf("%s\n", AllMet ? "every target met" : "some targets MISSED");
        return 0;
    }

private:
    // The two passes that read a text and do nothing else: the plain scan,
    // and the scan with the search's hint ahead.
    using Reading = std::size_t (*)(const char* data, std::size_t size, char byte);
    static constexpr Reading kReadings[] = { &ReferenceScan<0>, &ReferenceScan<receipt::kPrefetchAhead> };

    // Seconds per reading pass over the text's first `length` bytes, the
    // faster of the two, each after an untimed pass of its own; `scanned`
    // turns false if a pass found a byte that the text lacks.
    static double ReadingTime(const AlignedText& text, std::size_t length, bool& scanned)
    {
        double fastest = 0;
        for (const Reading reading : kReadings) {
            const auto pass = [&] { scanned = reading(text.Data(), length, kAbsentByte) == length && scanned; };
            pass();
            const double seconds = PerCall(CallsFor(length), pass);
            fastest = fastest == 0 ? seconds : std::min(fastest, seconds);
        }
        return fastest;
    }

    // Calls enough to read 64 MiB, so that a short pass is timed over many.
    static int CallsFor(std::size_t length) { return static_cast<int>(std::max<std::size_t>(1, (std::size_t(64) << 20) / length)); }

    // What a header reader must read: the header with its empty line, or
    // the whole text when it has none.
    static std::size_t HeaderReach(const std::string& text)
    {
        const std::size_t end = model::HeaderEnd(text);
        if (end == std::string::npos)
            return text.size();
        return end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }

    // The rewrite against the reference scan of what a header reader must
    // read, alternating, on a text that holds no receipt to rewrite; and
    // against a pass over the whole text, for the last column.
    template <typename Rewrite>
    void ScanRow(TextKind kind, std::size_t size, double limit, Rewrite rewrite)
    {
        AlignedText text(MakeText(kind, size));
        const std::size_t reach = HeaderReach(text.Text());
        std::vector<double> reference, whole, rewritten, ratios;
        bool scanned = true;
        const auto call = [&] { rewrite(text.Data()); };
        for (int r = 0; r < Repetitions; ++r) {
            if (reach != size)
                whole.push_back(ReadingTime(text, size, scanned));
            reference.push_back(ReadingTime(text, reach, scanned));
            call();
            rewritten.push_back(PerCall(CallsFor(reach), call));
            ratios.push_back(rewritten.back() / reference.back());
        }
        if (!scanned)
            Fail(RowName(kind, size) + ": the reference scan found a byte that the text does not hold");
        if (text.Data() != text.Text())
            Fail(RowName(kind, size) + ": the rewrite changed a text that holds no receipt");
        const double wholeTime = reach == size ? Median(reference) : Median(whole);
        Row(kind, size, reach == size ? "whole text" : "header", Median(reference), Median(rewritten), Median(ratios),
            Median(rewritten) / wholeTime, limit);
    }

    // The rewrite on a receipt against a reading pass over its header plus
    // one move of its tail, each on a freshly restored text.
    template <typename Rewrite>
    void RewriteRow(std::size_t size, Rewrite rewrite)
    {
        AlignedText text(MakeText(TextKind::Receipt, size));
        const std::size_t reach = HeaderReach(text.Text());
        const model::LineSpan line = model::FirstEmptySenderLine(text.Text());
        const std::size_t tail = text.Size() - line.End + 1;
        const std::string expected = model::Rewrite(text.Text());
        std::vector<double> scanAndMove, whole, rewritten, ratios;
        bool right = true;
        for (int r = 0; r < Repetitions; ++r) {
            double fastest = 0;
            for (const Reading reading : kReadings) {
                text.Restore();
                std::size_t scanned = 0;
                const double scan = PerCall(1, [&] { scanned = reading(text.Data(), reach, kAbsentByte); });
                const double move = PerCall(1, [&] { std::memmove(text.Data() + line.Begin, text.Data() + line.End, tail); });
                right = right && scanned == reach;
                fastest = fastest == 0 ? scan + move : std::min(fastest, scan + move);
            }
            scanAndMove.push_back(fastest);
            whole.push_back(ReadingTime(text, text.Size(), right));
            text.Restore();
            rewritten.push_back(PerCall(1, [&] { rewrite(text.Data()); }));
            right = right && text.Data() == expected;
            ratios.push_back(rewritten.back() / scanAndMove.back());
        }
        if (!right)
            Fail(RowName(TextKind::Receipt, size) + ": the receipt was not rewritten as the model says");
        Row(TextKind::Receipt, size, "header+move", Median(scanAndMove), Median(rewritten), Median(ratios),
            Median(rewritten) / Median(whole), 1.2);
    }

    void Row(TextKind kind, std::size_t size, const char* yardstick, double reference, double rewritten, double ratio,
        double toWhole, double limit)
    {
        char target[16];
        std::snprintf(target, sizeof target, "<=%.1f", limit);
        std::printf("%-38s %7s %-11s %10.3f %10.3f %7.2f %8.2g   %s\n", NamesOf(kind).Row, SizeName(size).c_str(), yardstick,
            reference * 1e6, rewritten * 1e6, ratio, toWhole, Verdict(ratio <= limit, target).c_str());
        if (!Quick && ratio < kLowestSoundRatio) {
            char why[96];
            std::snprintf(why, sizeof why, ": ratio %.2f, below %.1f: the reference was not the limit", ratio, kLowestSoundRatio);
            Fail(RowName(kind, size) + why + ", so no ratio here is a measurement");
        }
    }

    static std::string RowName(TextKind kind, std::size_t size) { return std::string(NamesOf(kind).Row) + ", " + SizeName(size); }

    bool Quick;
    std::size_t Large;
    int Repetitions;
    const char* Subject;
    bool AllMet = true;
    std::vector<std::string> Failures;
};

} // namespace bench
