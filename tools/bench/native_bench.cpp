// The portable search and rewrite on this machine, next to the baselines in
// the same binary (the reference scan, plain and with a hint ahead, LeastScan, a
// naive loop, strstr and memmem), then the table of targets, measured as
// under Wine.
//   orvane-bench-native [--quick] [Google Benchmark flags]
//   --quick: proves that the benchmark runs: the baselines on the small texts
//   only, briefly, and the table once on smaller texts, with no verdicts
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "logic/portable/receipt_text.h"
#include "tools/bench/bench_texts.h"
#include "tools/bench/targets.h"
#include "tools/model/receipt_model.h"

namespace {

using bench::TextKind;

// The byte no text holds, one byte at a time, length known.
std::size_t NaiveScan(const char* data, std::size_t size, char byte)
{
    std::size_t at = 0;
    // The bound is tested first, so data[size] is not read; an absent byte gives back size.
    while (at < size && data[at] != byte)
        ++at;
    return at;
}

// Registers one benchmark that calls work(state, text) once per iteration. The state is passed
// along for work that must pause the timer; the others ignore it.
template <typename Work>
void Register(const std::string& name, TextKind kind, std::size_t size, Work work)
{
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        // Built when the benchmark runs, not when it is registered, and ahead of the loop, so
        // neither building nor aligning the text is timed.
        bench::AlignedText text(bench::MakeText(kind, size));
        for (auto _ : state)
            work(state, text);
        // Counts the whole text for each call, whatever part was read: a search that stops early
        // shows a higher rate than its reading speed.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    });
}

void RegisterAll(std::size_t size)
{
    // The empty gap keeps spaces out of the names, as in "reference/plain/64KiB".
    const std::string sizeName = bench::SizeName(size, "");
    for (const TextKind kind : bench::kSearchedKinds) {
        const std::string suffix = std::string("/") + bench::NamesOf(kind).Label + "/" + sizeName;
        Register("reference" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(bench::ReferenceScan(text.Data(), text.Size(), bench::kAbsentByte));
        });
        Register("reference-hinted" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(bench::ReferenceScan<bench::kHintDistance>(text.Data(), text.Size(), bench::kAbsentByte));
        });
        Register("least-scan" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(bench::LeastScan(text.Data(), text.Size()));
        });
        Register("naive" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(NaiveScan(text.Data(), text.Size(), bench::kAbsentByte));
            // NaiveScan can be inlined here; the barrier makes the compiler assume that the text
            // may have changed, so it cannot scan once for all iterations.
            benchmark::ClobberMemory();
        });
        // On x-sender-lines the sender search ends within the first line, because "X-Sender: <>"
        // contains that marker; only the second search reads on.
        Register("strstr-twice" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(std::strstr(text.Data(), receipt::kSenderMarker));
            benchmark::DoNotOptimize(std::strstr(text.Data(), receipt::kReceiptMarker));
        });
        Register("memmem-twice" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(memmem(text.Data(), text.Size(), receipt::kSenderMarker, receipt::kSenderMarkerLength));
            benchmark::DoNotOptimize(memmem(text.Data(), text.Size(), receipt::kReceiptMarker, receipt::kReceiptMarkerLength));
        });
        // The search is given no length, unlike the scans above, and relies on the NUL that
        // AlignedText keeps behind the text.
        Register("ScanBytes" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(receipt::ScanBytes(text.Data()));
        });
#if ORVANE_RECEIPT_SSE2
        Register("ScanSse2" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(receipt::ScanSse2(text.Data()));
        });
#endif
        // No Restore is needed between calls: these kinds hold no receipt, so there is nothing to
        // rewrite.
        Register("RemoveEmptySenderLine" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(receipt::RemoveEmptySenderLine(text.Data()));
        });
    }
    // The rewrite itself: one move of the tail, against the scan and memmove.
    const std::string suffix = std::string("/") + bench::NamesOf(TextKind::Receipt).Label + "/" + sizeName;
    // A rewrite takes the sender line out, so each iteration starts from a restored text; without
    // that, all but the first would time a search that finds nothing to remove.
    Register("RemoveEmptySenderLine" + suffix, TextKind::Receipt, size, [](benchmark::State& state, bench::AlignedText& text) {
        state.PauseTiming();
        text.Restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(receipt::RemoveEmptySenderLine(text.Data()));
    });
    Register("reference+memmove" + suffix, TextKind::Receipt, size, [](benchmark::State& state, bench::AlignedText& text) {
        state.PauseTiming();
        text.Restore();
        // Found in the untouched original, outside the timed part, so the baseline pays only for
        // reading and moving.
        const model::LineSpan line = model::FirstEmptySenderLine(text.Text());
        state.ResumeTiming();
        // Reads the whole text, whereas the table's receipt row reads only the header before its
        // move; the two baselines differ.
        benchmark::DoNotOptimize(bench::ReferenceScan(text.Data(), text.Size(), bench::kAbsentByte));
        // The + 1 takes the terminator along: with End at 1000 in a text of 65536 bytes, 64537
        // bytes move.
        std::memmove(text.Data() + line.Begin, text.Data() + line.End, text.Size() - line.End + 1);
        benchmark::ClobberMemory();
    });
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool quick = false;
    // Takes out our own flag before Google Benchmark sees it, as it would be reported as
    // unrecognized. Erasing invalidates the iterator, hence the break; a second --quick stays in
    // and ends the run with 2.
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        if (std::strcmp(*it, "--quick") == 0) {
            quick = true;
            args.erase(it);
            break;
        }
    }
    // A writable array, since args holds char* and not const char*.
    static char minTime[] = "--benchmark_min_time=0.001";
    if (quick)
        args.push_back(minTime);
    else
        RegisterAll(bench::LargeSize(false));
    RegisterAll(bench::kSmallSize);

    int count = static_cast<int>(args.size());
    // Removes the flags it knows and lowers count to match, so whatever remains after the program
    // name is an error.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    // Done before the first timing, so the benchmarks and the table below both run pinned.
    bench::StayOnThisProcessor();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n");
    bench::TargetTable table(quick, "RemoveEmptySenderLine, natively");
    table.Run([](char* text) { receipt::RemoveEmptySenderLine(text); });
    // Missed targets alone still exit with 0; 1 means a wrong result or a time that cannot be
    // trusted.
    return table.Finish();
}
