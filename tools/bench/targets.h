// The table of targets that OnSend is held to, measured the same way natively
// and under Wine: in one process, as a ratio of times to the yardstick, the
// reference scan of what a header reader must read of the same text: its
// header, up to and with its empty line, or the whole text when it has none.
//
// The yardstick sees the text as warm as the search does: a text that sat
// untouched while something slow ran (a strstr pass takes 50 reference
// passes) has partly left the shared cache, and the first pass that follows
// pays for bringing it back. The two alternate, each sample after an
// untimed call of its own, with nothing else between them; each of its
// samples is the faster of the plain scan and the scan with a hint ahead,
// which reads faster while other cores load the memory.
//
// A search may beat the yardstick: the targets are ratios to it all the
// same, and the floor, LeastScan, the fastest reading pass we know that
// looks at every byte, tells whether the timing can be trusted: a ratio
// below kLowestSoundRatio of the floor says that the text was not read as
// timed, and the table fails. A target missed is measured once more: met
// then, it was the machine (busy); missed twice, with the calibration loop
// as fast at the end as at the start, it is the build.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Milliseconds of a fixed loop of dependent multiplications, which touches
// no memory: its time changes only with the processor's clock and with the
// share of it that this thread gets.
// The fastest of three runs: the first run in a fresh process, under Wine
// above all, came out up to 40 % slower on a quiet machine.
inline double CalibrationMilliseconds()
{
    std::uint32_t value = 1;
    double fastest = 0;
    for (int run = 0; run < 3; ++run) {
        const double seconds = PerCall(1, [&] {
            for (int i = 0; i < 20000000; ++i) {
                value = value * 2654435761u + 1;
                // clang-format off
                asm volatile("" : "+r"(value));
                // clang-format on
            }
        });
        fastest = run == 0 ? seconds : std::min(fastest, seconds);
    }
    Keep(value);
    return fastest * 1e3;
}

// The machine's load average over the last minute, as the system reports
// it (under Wine, the host's, through its drive Z:); empty where it cannot.
inline std::string LoadAverage()
{
#ifdef _WIN32
    std::FILE* file = std::fopen("Z:\\proc\\loadavg", "r");
#else
    std::FILE* file = std::fopen("/proc/loadavg", "r");
#endif
    char load[16] = "";
    if (file) {
        if (std::fscanf(file, "%15s", load) != 1)
            load[0] = '\0';
        std::fclose(file);
    }
    return load;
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
        CalibrationAtStart = CalibrationMilliseconds();
        std::printf(
            "%s; ratios are medians over %d repetitions of its time against the yardstick,\n"
            "the reference scan (SSE2, length known, 4 x 16 bytes) of what a reader must read, the two\n"
            "alternating: the header up to and with its empty line, or the whole text when it has none.\n"
            "/ floor: against LeastScan, the fastest reading pass known here; / whole: against reading the\n"
            "whole text. Load average %s; calibration loop %.1f ms.\n\n",
            Subject, Repetitions, LoadAverage().c_str(), CalibrationAtStart);
        std::printf("%-40s %7s %-11s %9s %9s %6s %6s %8s   %s\n", "text", "size", "yardstick", "yard. us", "OnSend us", "ratio",
            "/floor", "/ whole", "target");
        ScanRow(TextKind::Plain, Large, 3.5, rewrite);
        ScanRow(TextKind::Plain, kSmallSize, 3.5, rewrite);
        ScanRow(TextKind::NearMatches, Large, 1.25, rewrite);
        ScanRow(TextKind::PrefixedSenderLines, Large, 1.25, rewrite);
        ScanRow(TextKind::NearMatches, kSmallSize, 1.5, rewrite);
        ScanRow(TextKind::PrefixedSenderLines, kSmallSize, 3.5, rewrite);
        RewriteRow(Large, rewrite);
        ScanRow(TextKind::ListMail, kSmallSize, 3.5, rewrite);
        ScanRow(TextKind::Base64Run, kSmallSize, 1.5, rewrite);
        ScanRow(TextKind::ShortLines, kSmallSize, 3.5, rewrite);
    }

    // Records a target's verdict and gives its text for the table.
    std::string Verdict(bool met, const char* target)
    {
        if (Quick)
            return std::string(target) + " (quick run)";
        AllMet = AllMet && met;
        return std::string(target) + (met ? "  met" : "  MISSED");
    }

    // Records why the figures mean nothing; `wrong`: a result that the
    // model contradicts, rather than a time that cannot be trusted.
    void Fail(const std::string& why, bool wrong = true)
    {
        Failures.push_back(why);
        WrongResult = WrongResult || wrong;
    }

    // The last lines of the table, ending with the one that starts with
    // "verdict:", which scripts/bench repeats; the exit code, 1 when the
    // figures mean nothing. The calibration loop, timed again here, tells a
    // busy machine from a slow build: its time changes only with the share of
    // the processor that this thread gets.
    int Finish() const
    {
        std::printf("\n");
        for (const std::string& why : Failures)
            std::printf("FAILED: %s\n", why.c_str());
        if (Quick) {
            std::printf("verdict: %s\n", Failures.empty() ? "the quick run ran, with right results" : "FAILED");
            return Failures.empty() ? 0 : 1;
        }
        const double calibrationAtEnd = CalibrationMilliseconds();
        const bool busy = calibrationAtEnd > 1.1 * CalibrationAtStart || CalibrationAtStart > 1.1 * calibrationAtEnd;
        std::printf("calibration loop at the end %.1f ms (%.1f at the start); load average %s\n", calibrationAtEnd, CalibrationAtStart,
            LoadAverage().c_str());
        if (!Failures.empty()) {
            std::printf("verdict: FAILED; %s\n",
                WrongResult ? "a wrong result is the code's, whatever the machine did"
                    : busy  ? "the calibration loop changed speed: the machine was busy, run the bench again when it is quiet"
                            : "the calibration loop kept its speed: not the machine; the build or the bench is at fault");
            return 1;
        }
        if (AllMet)
            std::printf("verdict: every target met\n");
        else
            std::printf("verdict: some targets MISSED; %s\n",
                busy ? "the calibration loop changed speed: the machine was busy, so a row MISSED may be the machine's"
                     : "the calibration loop kept its speed: a row MISSED twice is the build's, one met on its second run the machine's");
        return 0;
    }

private:
    // The two passes that read a text and do nothing else: the plain scan,
    // and the scan with a hint ahead.
    using Reading = std::size_t (*)(const char* data, std::size_t size, char byte);
    static constexpr Reading kReadings[] = { &ReferenceScan<0>, &ReferenceScan<kHintDistance> };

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

    // Seconds per LeastScan pass over the text's first `length` bytes.
    static double FloorTime(const AlignedText& text, std::size_t length, bool& scanned)
    {
        const auto pass = [&] { scanned = LeastScan(text.Data(), length) == length && scanned; };
        pass();
        return PerCall(CallsFor(length), pass);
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

    // The medians of one measurement of a row.
    struct Figures {
        double Yardstick;
        double Rewritten;
        double Ratio;
        double ToFloor;
        double ToWhole;
    };

    // The rewrite against the yardstick and the floor, alternating, on a
    // text that holds no receipt to rewrite; and against a pass over the
    // whole text, for the last column. Measured again when it misses.
    template <typename Rewrite>
    void ScanRow(TextKind kind, std::size_t size, double limit, Rewrite rewrite)
    {
        AlignedText text(MakeText(kind, size));
        const std::size_t reach = HeaderReach(text.Text());
        bool scanned = true;
        const auto measure = [&] {
            std::vector<double> reference, floor, whole, rewritten, ratios, toFloor;
            const auto call = [&] { rewrite(text.Data()); };
            for (int r = 0; r < Repetitions; ++r) {
                if (reach != size)
                    whole.push_back(ReadingTime(text, size, scanned));
                reference.push_back(ReadingTime(text, reach, scanned));
                floor.push_back(FloorTime(text, reach, scanned));
                call();
                rewritten.push_back(PerCall(CallsFor(reach), call));
                ratios.push_back(rewritten.back() / reference.back());
                toFloor.push_back(rewritten.back() / floor.back());
            }
            const double wholeTime = reach == size ? Median(reference) : Median(whole);
            return Figures { Median(reference), Median(rewritten), Median(ratios), Median(toFloor), Median(rewritten) / wholeTime };
        };
        Figures figures = measure();
        const bool again = !Quick && figures.Ratio > limit;
        if (again)
            figures = measure();
        if (!scanned)
            Fail(RowName(kind, size) + ": a reading pass found a byte that the text does not hold");
        if (text.Data() != text.Text())
            Fail(RowName(kind, size) + ": the rewrite changed a text that holds no receipt");
        Row(kind, size, reach == size ? "whole text" : "header", figures, limit, again);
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
        bool right = true;
        const auto measure = [&] {
            std::vector<double> scanAndMove, floor, whole, rewritten, ratios, toFloor;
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
                text.Restore();
                floor.push_back(PerCall(1, [&] { right = LeastScan(text.Data(), reach) == reach && right; })
                    + PerCall(1, [&] { std::memmove(text.Data() + line.Begin, text.Data() + line.End, tail); }));
                whole.push_back(ReadingTime(text, text.Size(), right));
                text.Restore();
                rewritten.push_back(PerCall(1, [&] { rewrite(text.Data()); }));
                right = right && text.Data() == expected;
                ratios.push_back(rewritten.back() / scanAndMove.back());
                toFloor.push_back(rewritten.back() / std::min(floor.back(), scanAndMove.back()));
            }
            return Figures { Median(scanAndMove), Median(rewritten), Median(ratios), Median(toFloor), Median(rewritten) / Median(whole) };
        };
        constexpr double kLimit = 1.1;
        Figures figures = measure();
        const bool again = !Quick && figures.Ratio > kLimit;
        if (again)
            figures = measure();
        if (!right)
            Fail(RowName(TextKind::Receipt, size) + ": the receipt was not rewritten as the model says");
        Row(TextKind::Receipt, size, "header+move", figures, kLimit, again);
    }

    void Row(TextKind kind, std::size_t size, const char* yardstick, const Figures& figures, double limit, bool again)
    {
        char target[16];
        std::snprintf(target, sizeof target, "<=%.3g", limit);
        std::string verdict = Verdict(figures.Ratio <= limit, target);
        if (again)
            verdict += figures.Ratio <= limit ? " on a second run" : " twice";
        std::printf("%-40s %7s %-11s %9.3f %9.3f %6.2f %6.2f %8.2g   %s\n", NamesOf(kind).Row, SizeName(size).c_str(), yardstick,
            figures.Yardstick * 1e6, figures.Rewritten * 1e6, figures.Ratio, figures.ToFloor, figures.ToWhole, verdict.c_str());
        if (!Quick && figures.ToFloor < kLowestSoundRatio) {
            char why[112];
            std::snprintf(why, sizeof why, ": %.2f of the floor, below %.1f: the text was not read as timed", figures.ToFloor, kLowestSoundRatio);
            Fail(RowName(kind, size) + why + ", so no ratio here is a measurement", false);
        }
    }

    static std::string RowName(TextKind kind, std::size_t size) { return std::string(NamesOf(kind).Row) + ", " + SizeName(size); }

    bool Quick;
    std::size_t Large;
    int Repetitions;
    const char* Subject;
    double CalibrationAtStart = 0;
    bool AllMet = true;
    bool WrongResult = false;
    std::vector<std::string> Failures;
};

} // namespace bench
