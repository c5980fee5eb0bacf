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
#include "support/version.h"
#include "tools/host/host_entry_points.h"
#include "tools/host/loaded_plugin.h"

namespace {

constexpr char kUsage[] =
    "usage: orvane-host [--plugin DLL] [--host-version TEXT] COMMAND\n"
    "commands:\n"
    "  send FILE [-o OUT]  pass FILE to BKC_OnSend as an outgoing message and write\n"
    "                      the text as the plug-in left it (default: standard output)\n"
    "  status              start the plug-in and tell whether it is active\n"
    "  info                print the four fields BKC_OnPlugInInfo fills\n"
    "  version FILE        print the ten version values of any module FILE, then the\n"
    "                      file and product version numbers of its fixed part\n"
    "the texts of info and version are printed as UTF-8\n";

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

// Text of the ANSI code page as UTF-8, so that it reads right on a UTF-8 terminal.
std::string ToUtf8(const char* text, size_t length)
{
    if (length == 0)
        return {};
    int bytes = static_cast<int>(length);
    int wideLength = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
    std::wstring wide(wideLength, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, bytes, &wide[0], wideLength);
    int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(utf8Length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], utf8Length, nullptr, nullptr);
    return utf8;
}

// One "Name: value" line; the value ends at its terminator or its field's end.
void PrintValue(const char* name, const char* text, size_t capacity)
{
    std::printf("%s: %s\n", name, ToUtf8(text, strnlen(text, capacity)).c_str());
}

using NoArgProc = int(WINAPI*)();
using SendProc = int(WINAPI*)(char*);
using InfoProc = int(WINAPI*)(PlugInInfoRecord*);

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

int Info(const LoadedPlugin& plugin)
{
    auto onPlugInInfo = plugin.Export<InfoProc>("BKC_OnPlugInInfo");
    if (!onPlugInInfo)
        return Fail("the plug-in lacks BKC_OnPlugInInfo");
    PlugInInfoRecord info = {};
    onPlugInInfo(&info);
    PrintValue("Name", info.Name, sizeof info.Name);
    PrintValue("Vendor", info.Vendor, sizeof info.Vendor);
    PrintValue("Version", info.Version, sizeof info.Version);
    PrintValue("Description", info.Description, sizeof info.Description);
    return 0;
}

// A version number of the fixed part, as its four 16-bit fields a.b.c.d.
std::string VersionNumber(DWORD high, DWORD low)
{
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "."
        + std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

int Version(const std::string& file)
{
    // The reader reports nothing: a folder or any other file that is no module
    // would pass for a module without values.
    DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Fail("cannot read " + file);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Fail(file + " is a folder, not a module");
    HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return Fail(file + " is not a module (error " + std::to_string(GetLastError()) + ")");
    FreeLibrary(module);

    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    std::vector<BYTE> block(size);
    void* found = nullptr;
    UINT length = 0;
    if (!size || !GetFileVersionInfoA(file.c_str(), 0, size, block.data())
        || !VerQueryValueA(block.data(), "\\", &found, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return Fail(file + " has no version resource");
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, found, sizeof fixed);

    SVersion version(file.c_str());
    for (const SVersion::Value& value : SVersion::kValues) {
        const char* text = (version.*value.Text)();
        PrintValue(value.Key, text, std::strlen(text));
    }
    std::printf("FixedFileVersion: %s\n", VersionNumber(fixed.dwFileVersionMS, fixed.dwFileVersionLS).c_str());
    std::printf("FixedProductVersion: %s\n", VersionNumber(fixed.dwProductVersionMS, fixed.dwProductVersionLS).c_str());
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
    } else if (command == "version") {
        // Reads any module file; the plug-in is not loaded for it.
        if (args.size() != 2)
            return Fail(std::string("version takes FILE\n") + kUsage);
        return Version(args[1]);
    } else if ((command != "status" && command != "info") || args.size() != 1) {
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
    int result = command == "send" ? Send(plugin, input, output)
        : command == "info"        ? Info(plugin)
                                   : Status(plugin);
    onExit();
    return result;
}
