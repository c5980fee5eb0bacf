// Times the shipped Orvane.dll as a host runs it: BKC_OnSend through the export
// next to the reference scan and the runtime's strstr on the same texts in the
// same process, then the module's size and its load cycle against a minimal
// DLL of our own. The program is a host, so the plug-in binds and becomes active.
//   orvane-bench [--quick]      --quick: small texts, one repetition, no verdicts
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/exports.h"
#include "logic/receipt_text.h"
#include "tools/bench/bench_texts.h"
#include "tools/host/host_entry_points.h"
#include "tools/host/loaded_plugin.h"
#include "tools/host/plugin_paths.h"
#include "tools/model/receipt_model.h"

namespace {

using StrstrProc = char*(__cdecl*)(const char*, const char*);
using MemmoveProc = void*(__cdecl*)(void*, const void*, size_t);

// The runtime's own functions, as the plug-in's callers would use them.
template <typename Proc>
Proc RuntimeFunction(const char* name)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)(void)>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), name)));
}

double Now()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

// Seconds per call of work(), over `calls` calls. The barrier keeps the
// compiler from doing the work once for all calls.
template <typename Work>
double PerCall(int calls, Work work)
{
    const double start = Now();
    for (int i = 0; i < calls; ++i) {
        work();
        asm volatile("" ::: "memory");
    }
    return (Now() - start) / calls;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string SizeName(size_t size)
{
    return size >= (1u << 20) ? std::to_string(size >> 20) + " MiB" : std::to_string(size >> 10) + " KiB";
}

struct Settings {
    bool Quick;
    size_t Large;
    size_t Small;
    int Repetitions;
    int LoadCycles;
};

struct Bench {
    Settings Set;
    decltype(&BKC_OnSend) OnSend = nullptr;
    StrstrProc Strstr = nullptr;
    MemmoveProc Memmove = nullptr;
    bool AllMet = true;

    void Verdict(bool met, const char* target, char* out, size_t capacity)
    {
        if (Set.Quick) {
            std::snprintf(out, capacity, "%-6s (quick run)", target);
            return;
        }
        AllMet = AllMet && met;
        std::snprintf(out, capacity, "%-6s %s", target, met ? "met" : "MISSED");
    }

    // One row: OnSend, the reference scan and strstr twice, interleaved, on
    // one text; a limit of 0 has no target.
    void ScanRow(bench::TextKind kind, size_t size, double limit)
    {
        bench::AlignedText text(bench::MakeText(kind, size));
        const int calls = static_cast<int>(std::max<size_t>(1, (size_t(64) << 20) / size));
        const int strstrCalls = std::max(1, calls / 64);
        std::vector<double> reference, onSend, strstrTwice, onSendRatio, strstrRatio;
        size_t sink = 0;
        size_t strstrFound = 0;
        for (int r = 0; r < Set.Repetitions; ++r) {
            reference.push_back(PerCall(calls, [&] { sink += bench::ReferenceScan(text.Data(), text.Size(), bench::kAbsentByte); }));
            onSend.push_back(PerCall(calls, [&] { sink += OnSend(text.Data()); }));
            strstrTwice.push_back(PerCall(strstrCalls, [&] {
                strstrFound += Strstr(text.Data(), receipt::kSenderMarker) != nullptr;
                strstrFound += Strstr(text.Data(), receipt::kReceiptMarker) != nullptr;
            }));
            onSendRatio.push_back(onSend.back() / reference.back());
            strstrRatio.push_back(strstrTwice.back() / reference.back());
        }
        const size_t markers = (text.Text().find(receipt::kSenderMarker) != std::string::npos)
            + (text.Text().find(receipt::kReceiptMarker) != std::string::npos);
        if (sink != text.Size() * calls * Set.Repetitions || strstrFound != markers * strstrCalls * Set.Repetitions)
            std::printf("(a scan found a byte it should not have)\n");
        const double ratio = Median(onSendRatio);
        char target[64];
        char verdict[64] = "-";
        std::snprintf(target, sizeof target, "<=%.1f", limit);
        if (limit > 0)
            Verdict(ratio <= limit, target, verdict, sizeof verdict);
        std::printf("%-42s %7s %9.2f %9.2f %8.2f %9.1f   %s\n", bench::KindName(kind), SizeName(size).c_str(),
            size / Median(reference) / 1e9, size / Median(onSend) / 1e9, ratio, Median(strstrRatio), verdict);
    }

    // The rewrite: OnSend on a receipt against the reference scan plus one
    // runtime move of the same tail, each on a freshly restored text.
    void RewriteRow(size_t size)
    {
        bench::AlignedText text(bench::MakeText(bench::TextKind::Receipt, size));
        const model::LineSpan line = model::FirstEmptySenderLine(text.Text());
        const size_t tail = text.Size() - line.End + 1;
        std::vector<double> scanAndMove, onSend, ratios;
        bool removed = true;
        for (int r = 0; r < Set.Repetitions; ++r) {
            text.Restore();
            size_t scanned = 0;
            const double scan = PerCall(1, [&] { scanned = bench::ReferenceScan(text.Data(), text.Size(), bench::kAbsentByte); });
            removed = removed && scanned == text.Size();
            const double move = PerCall(1, [&] { Memmove(text.Data() + line.Begin, text.Data() + line.End, tail); });
            scanAndMove.push_back(scan + move);
            text.Restore();
            onSend.push_back(PerCall(1, [&] { OnSend(text.Data()); }));
            removed = removed && std::strlen(text.Data()) == text.Size() - (line.End - line.Begin);
            ratios.push_back(onSend.back() / scanAndMove.back());
        }
        const double ratio = Median(ratios);
        char verdict[64];
        Verdict(removed && ratio <= 1.2, "<=1.2", verdict, sizeof verdict);
        std::printf("%-42s %7s %9.2f %9.2f %8.2f %9s   %s  (vs scan + memmove)\n", bench::KindName(bench::TextKind::Receipt),
            SizeName(size).c_str(), size / Median(scanAndMove) / 1e9, size / Median(onSend) / 1e9, ratio, "-", verdict);
    }
};

// Microseconds of one load-to-active-and-back cycle of a module.
double LoadCycle(const std::string& path)
{
    const double start = Now();
    HMODULE module = LoadLibraryA(path.c_str());
    if (module)
        FreeLibrary(module);
    return module ? (Now() - start) * 1e6 : -1;
}

// The first cycle in a fresh process: this program again, reporting through its exit code.
double FirstLoadCycle(const std::string& path)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" --first-load \"" + path + "\"";
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD microseconds = 0;
    GetExitCodeProcess(process.hProcess, &microseconds);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(microseconds);
}

long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? static_cast<long>(data.nFileSizeLow) : -1;
}

// The text rows, with the plug-in loaded once; false when it is not active.
bool RunScans(Bench& bench, const std::string& plugin)
{
    LoadedPlugin loaded(plugin);
    bench.OnSend = loaded.Export<decltype(&BKC_OnSend)>("BKC_OnSend");
    char probe[] = "Sender: <>\r\nSubject: Read Receipt for x";
    if (!bench.OnSend || !bench.Strstr || !bench.Memmove || (bench.OnSend(probe), std::strcmp(probe, "Subject: Read Receipt for x") != 0)) {
        std::fprintf(stderr, "orvane-bench: %s is not active in this process\n", plugin.c_str());
        return false;
    }
    std::printf("BKC_OnSend through the export of %s; ratios are medians over %d repetitions of\n"
                "the time against the reference scan (SSE2, length known, 4 x 16 bytes) of the same text.\n\n",
        plugin.c_str(), bench.Set.Repetitions);
    std::printf("%-42s %7s %9s %9s %8s %9s   %s\n", "text", "size", "ref GB/s", "OnSend", "ratio", "strstr x2", "target");
    using bench::TextKind;
    bench.ScanRow(TextKind::Plain, bench.Set.Large, 1.2);
    bench.ScanRow(TextKind::SenderNearMatches, bench.Set.Large, 2.0);
    bench.ScanRow(TextKind::ReceiptNearMatches, bench.Set.Large, 2.0);
    bench.ScanRow(TextKind::PrefixedSenderLines, bench.Set.Large, 2.0);
    bench.ScanRow(TextKind::Plain, bench.Set.Small, 2.0);
    // In cache, for the record: the per-byte cost against the large rows.
    bench.ScanRow(TextKind::SenderNearMatches, bench.Set.Small, 0);
    bench.ScanRow(TextKind::ReceiptNearMatches, bench.Set.Small, 0);
    bench.ScanRow(TextKind::PrefixedSenderLines, bench.Set.Small, 0);
    bench.RewriteRow(bench.Set.Large);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first-load") == 0)
        return static_cast<int>(LoadCycle(argv[2]));
    const bool quick = argc == 2 && std::strcmp(argv[1], "--quick") == 0;
    if (argc > 1 && !quick) {
        std::fprintf(stderr, "usage: orvane-bench [--quick]\n");
        return 2;
    }

    const std::string plugin = PluginPath();
    const std::string minimal = ProgramFolder() + "minimal.dll";
    Bench bench { quick ? Settings { true, 1u << 20, 64u << 10, 1, 3 } : Settings { false, 32u << 20, 64u << 10, 9, 31 } };
    bench.Strstr = RuntimeFunction<StrstrProc>("strstr");
    bench.Memmove = RuntimeFunction<MemmoveProc>("memmove");

    if (!RunScans(bench, plugin))
        return 1;

    const long pluginSize = FileSize(plugin);
    char verdict[64];
    bench.Verdict(pluginSize > 0 && pluginSize <= 192 * 1024, "<=192 KiB", verdict, sizeof verdict);
    std::printf("\n%-42s %7.1f KiB (minimal.dll %.1f KiB)   %s\n", "Orvane.dll size", pluginSize / 1024.0,
        FileSize(minimal) / 1024.0, verdict);

    // Interleaved, so that both see the same state of the machine.
    const int versionCallsBefore = host::VersionCalls();
    std::vector<double> pluginCycles, minimalCycles, ratios;
    for (int i = 0; i < bench.Set.LoadCycles; ++i) {
        minimalCycles.push_back(LoadCycle(minimal));
        pluginCycles.push_back(LoadCycle(plugin));
        ratios.push_back(pluginCycles.back() / minimalCycles.back());
    }
    // Each load bound the host table: the plug-in became active every time.
    const bool bound = host::VersionCalls() - versionCallsBefore == bench.Set.LoadCycles;
    const double ratio = Median(ratios);
    bench.Verdict(bound && ratio <= 1.5, "<=1.5", verdict, sizeof verdict);
    std::printf("%-42s %7.0f us (minimal.dll %.0f us) ratio %.2f   %s\n", "load to active and back, median", Median(pluginCycles),
        Median(minimalCycles), ratio, verdict);
    std::printf("%-42s %7.0f us (minimal.dll %.0f us)\n", "first load in a fresh process", FirstLoadCycle(plugin), FirstLoadCycle(minimal));

    if (!quick)
        std::printf("\n%s\n", bench.AllMet ? "every target met" : "some targets MISSED");
    return 0;
}
