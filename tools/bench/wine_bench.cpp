// Times the shipped Orvane.dll as a host runs it: BKC_OnSend through the export
// against the reference scan of the same texts in the same process, the
// runtime's strstr for comparison, then the module's size and its load cycle
// against a minimal DLL of our own. The program is a host, so the plug-in
// binds and becomes active.
//   orvane-bench [--quick]      --quick: small texts, one repetition, no verdicts
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/proc_address.h"
#include "logic/portable/receipt_text.h"
#include "tools/bench/bench_texts.h"
#include "tools/bench/targets.h"
#include "tools/harness/loaded_plugin.h"
#include "tools/harness/owned_handle.h"
#include "tools/harness/plugin_export.h"
#include "tools/harness/plugin_paths.h"
#include "tools/host/host_entry_points.h"

namespace {

using StrstrProc = char*(__cdecl*)(const char*, const char*);

// Microseconds of one load-to-active-and-back cycle of a module.
double LoadCycle(const std::string& path)
{
    bool loaded = false;
    const double seconds = bench::PerCall(1, [&] { loaded = LoadedPlugin(path).Loaded(); });
    return loaded ? seconds * 1e6 : -1;
}

// The first cycle in a fresh process: this program again, reporting through its exit code.
double FirstLoadCycle(const std::string& path)
{
    std::string command = "\"" + ProgramPath() + "\" --first-load \"" + path + "\"";
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    const OwnedHandle child(process.hProcess), childThread(process.hThread);
    WaitForSingleObject(child.Get(), INFINITE);
    DWORD microseconds = 0;
    GetExitCodeProcess(child.Get(), &microseconds);
    return static_cast<int>(microseconds);
}

long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? static_cast<long>(data.nFileSizeLow) : -1;
}

// The runtime's strstr twice, as two plain searches for the markers would
// run, against the reference: after the table, so that its slow passes never
// stand between the reference and OnSend.
void StrstrRows(size_t large)
{
    const auto strstrProc = ProcAddressAs<StrstrProc>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "strstr"));
    std::printf("\n%-42s %7s %9s\n", "msvcrt's strstr twice, against the reference", "size", "ratio");
    for (const size_t size : { large, bench::kSmallSize }) {
        for (const bench::TextKind kind : bench::kSearchedKinds) {
            bench::AlignedText text(bench::MakeText(kind, size));
            const auto scan = [&] { bench::Keep(bench::ReferenceScan(text.Data(), text.Size(), bench::kAbsentByte)); };
            const auto strstrTwice = [&] {
                bench::Keep(strstrProc(text.Data(), receipt::kSenderMarker));
                bench::Keep(strstrProc(text.Data(), receipt::kReceiptMarker));
            };
            scan();
            const double reference = bench::PerCall(4, scan);
            strstrTwice();
            std::printf("%-42s %7s %9.1f\n", bench::NamesOf(kind).Row, bench::SizeName(size).c_str(),
                bench::PerCall(1, strstrTwice) / reference);
        }
    }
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
    bench::StayOnThisProcessor();

    const std::string plugin = PluginPath();
    const std::string minimal = ProgramFolder() + "minimal.dll";
    const int loadCycles = quick ? 3 : 31;
    const std::string subject = "BKC_OnSend through the export of " + plugin;
    bench::TargetTable table(quick, subject.c_str());

    {
        LoadedPlugin loaded(plugin);
        const auto onSend = PLUGIN_EXPORT(loaded, BKC_OnSend);
        char probe[] = "Sender: <>\r\nSubject: Read Receipt for x";
        if (!onSend || (onSend(probe), std::strcmp(probe, "Subject: Read Receipt for x") != 0)) {
            std::fprintf(stderr, "orvane-bench: %s is not active in this process\n", plugin.c_str());
            return 1;
        }
        table.Run([onSend](char* text) { onSend(text); });
    }
    StrstrRows(bench::LargeSize(quick));

    const long pluginSize = FileSize(plugin);
    std::printf("\n%-42s %7.1f KiB (minimal.dll %.1f KiB)   %s\n", "Orvane.dll size", pluginSize / 1024.0,
        FileSize(minimal) / 1024.0, table.Verdict(pluginSize > 0 && pluginSize <= 192 * 1024, "<=192 KiB").c_str());

    // Interleaved, so that both see the same state of the machine.
    const int versionCallsBefore = host::VersionCalls();
    std::vector<double> pluginCycles, minimalCycles, ratios;
    for (int i = 0; i < loadCycles; ++i) {
        minimalCycles.push_back(LoadCycle(minimal));
        pluginCycles.push_back(LoadCycle(plugin));
        ratios.push_back(pluginCycles.back() / minimalCycles.back());
    }
    // Each load bound the host table: the plug-in became active every time.
    const bool bound = host::VersionCalls() - versionCallsBefore == loadCycles;
    const double ratio = bench::Median(ratios);
    std::printf("%-42s %7.0f us (minimal.dll %.0f us) ratio %.2f   %s\n", "load to active and back, median",
        bench::Median(pluginCycles), bench::Median(minimalCycles), ratio, table.Verdict(bound && ratio <= 1.5, "<=1.5").c_str());
    std::printf("%-42s %7.0f us (minimal.dll %.0f us)\n", "first load in a fresh process", FirstLoadCycle(plugin),
        FirstLoadCycle(minimal));

    return table.Finish();
}
