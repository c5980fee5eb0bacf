// The portable search and rewrite on this machine, next to the baselines in
// the same binary (the reference scan, plain and with the search's hint, a
// naive loop, strstr and memmem), then the table of targets, measured as
// under Wine.
//   orvane-bench-native [--quick] [Google Benchmark flags]
//   --quick: the small texts only, briefly, no verdicts (proves the benchmark runs)
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstring>
#include <string>
#include <vector>

#include "logic/receipt_text.h"
#include "tools/bench/bench_texts.h"
#include "tools/bench/targets.h"
#include "tools/model/receipt_model.h"

namespace {

using bench::TextKind;

// The byte no text holds, one byte at a time, length known.
std::size_t NaiveScan(const char* data, std::size_t size, char byte)
{
    std::size_t at = 0;
    while (at < size && data[at] != byte)
        ++at;
    return at;
}

template <typename Work>
void Register(const std::string& name, TextKind kind, std::size_t size, Work work)
{
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        bench::AlignedText text(bench::MakeText(kind, size));
        for (auto _ : state)
            work(state, text);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    });
}

void RegisterAll(std::size_t size)
{
    const std::string sizeName = size >= (1u << 20) ? std::to_string(size >> 20) + "MiB" : std::to_string(size >> 10) + "KiB";
    const std::vector<std::pair<TextKind, std::string>> kinds = {
        { TextKind::Plain, "plain" },
        { TextKind::NearMatches, "near-matches" },
        { TextKind::PrefixedSenderLines, "x-sender-lines" },
    };
    for (const auto& [kind, kindName] : kinds) {
        const std::string suffix = "/" + kindName + "/" + sizeName;
        Register("reference" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(bench::ReferenceScan(text.Data(), text.Size(), bench::kAbsentByte));
        });
        Register("reference-hinted" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(bench::ReferenceScan<receipt::kPrefetchAhead>(text.Data(), text.Size(), bench::kAbsentByte));
        });
        Register("naive" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(NaiveScan(text.Data(), text.Size(), bench::kAbsentByte));
            benchmark::ClobberMemory();
        });
        Register("strstr-twice" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(std::strstr(text.Data(), receipt::kSenderMarker));
            benchmark::DoNotOptimize(std::strstr(text.Data(), receipt::kReceiptMarker));
        });
        Register("memmem-twice" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(memmem(text.Data(), text.Size(), receipt::kSenderMarker, receipt::kSenderMarkerLength));
            benchmark::DoNotOptimize(memmem(text.Data(), text.Size(), receipt::kReceiptMarker, receipt::kReceiptMarkerLength));
        });
        Register("ScanBytes" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(receipt::ScanBytes(text.Data()));
        });
#if ORVANE_RECEIPT_SSE2
        Register("ScanSse2" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(receipt::ScanSse2(text.Data()));
        });
#endif
        Register("RemoveEmptySenderLine" + suffix, kind, size, [](benchmark::State&, bench::AlignedText& text) {
            benchmark::DoNotOptimize(receipt::RemoveEmptySenderLine(text.Data()));
        });
    }
    // The rewrite itself: one move of the tail, against the scan and memmove.
    const std::string suffix = "/receipt/" + sizeName;
    Register("RemoveEmptySenderLine" + suffix, TextKind::Receipt, size, [](benchmark::State& state, bench::AlignedText& text) {
        state.PauseTiming();
        text.Restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(receipt::RemoveEmptySenderLine(text.Data()));
    });
    Register("reference+memmove" + suffix, TextKind::Receipt, size, [](benchmark::State& state, bench::AlignedText& text) {
        state.PauseTiming();
        text.Restore();
        const model::LineSpan line = model::FirstEmptySenderLine(text.Text());
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench::ReferenceScan(text.Data(), text.Size(), bench::kAbsentByte));
        std::memmove(text.Data() + line.Begin, text.Data() + line.End, text.Size() - line.End + 1);
        benchmark::ClobberMemory();
    });
}

// Keeps the timing thread on the processor it starts on: a move to another
// core, with a cache of its own, would cost whichever sample it fell in.
void StayOnThisProcessor()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool quick = false;
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        if (std::strcmp(*it, "--quick") == 0) {
            quick = true;
            args.erase(it);
            break;
        }
    }
    static char minTime[] = "--benchmark_min_time=0.001";
    if (quick)
        args.push_back(minTime);
    else
        RegisterAll(32u << 20);
    RegisterAll(64u << 10);

    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    StayOnThisProcessor();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n");
    bench::TargetTable table(quick, quick ? 1u << 20 : 32u << 20, 64u << 10, quick ? 1 : 9,
        "RemoveEmptySenderLine, natively");
    table.Run([](char* text) { receipt::RemoveEmptySenderLine(text); });
    return table.Finish();
}
