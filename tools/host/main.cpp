// The stand-in host: loads the plug-in as the mail client does and drives it
// from the command line.
#include <fcntl.h>
#include <io.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/host.h"
#include "tools/host/host_entry_points.h"
#include "tools/host/loaded_plugin.h"

namespace {

constexpr char kUsage[] =
    "usage: orvane-host [--plugin DLL] [--host-version TEXT] COMMAND\n"
    "commands:\n"
    "  send FILE [-o OUT]  pass FILE to BKC_OnSend as an outgoing message and write\n"
    "                      the text as the plug-in left it (default: standard output)\n"
    "  status              start the plug-in and tell whether it is active\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "orvane-host: %s\n", message.c_str());
    return 1;
}

bool ReadFile(const std::string& path, std::vector<char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

using NoArgProc = int(WINAPI*)();
using SendProc = int(WINAPI*)(char*);

int Send(const LoadedPlugin& plugin, const std::string& input, const std::string& output)
{
    auto onSend = plugin.Export<SendProc>("BKC_OnSend");
    if (!onSend)
        return Fail("the plug-in lacks BKC_OnSend");

    std::vector<char> text;
    if (!ReadFile(input, text))
        return Fail("cannot read " + input);
    text.push_back('\0');

    onSend(text.data());

    FILE* out = stdout;
    if (!output.empty() && !(out = std::fopen(output.c_str(), "wb")))
        return Fail("cannot write " + output);
    if (out == stdout)
        _setmode(_fileno(stdout), _O_BINARY);
    size_t length = std::strlen(text.data());
    bool ok = std::fwrite(text.data(), 1, length, out) == length;
    ok = (out == stdout ? std::fflush(out) : std::fclose(out)) == 0 && ok;
    return ok ? 0 : Fail("cannot write the result");
}

int Status(const LoadedPlugin&)
{
    std::printf("active: %s\n", host::WindowHandleCalls() ? "yes" : "no");
    std::printf("BKA_GetVersion calls: %d\n", host::VersionCalls());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string pluginPath = "Orvane.dll";
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i + 1 < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
        if (args[i] == "--plugin")
            pluginPath = args[i + 1];
        else if (args[i] == "--host-version")
            host::SetVersionText(args[i + 1].c_str());
        else
            break;
    }
    args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }

    std::string command = args[0];
    std::string input, output;
    if (command == "send") {
        if (args.size() == 2)
            input = args[1];
        else if (args.size() == 4 && args[2] == "-o")
            input = args[1], output = args[3];
        else
            return Fail(std::string("send takes FILE [-o OUT]\n") + kUsage);
    } else if (command != "status" || args.size() != 1) {
        return Fail("unknown command '" + command + "'\n" + kUsage);
    }

    LoadedPlugin plugin(pluginPath);
    if (!plugin.Loaded())
        return Fail("cannot load the plug-in " + pluginPath + " (error " + std::to_string(GetLastError()) + ")");
    auto onStart = plugin.Export<NoArgProc>("BKC_OnStart");
    auto onExit = plugin.Export<NoArgProc>("BKC_OnExit");
    if (!onStart || !onExit)
        return Fail("the plug-in lacks BKC_OnStart or BKC_OnExit");

    onStart();
    int result = command == "send" ? Send(plugin, input, output) : Status(plugin);
    onExit();
    return result;
}
