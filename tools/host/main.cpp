// The stand-in host: loads the plug-in as the mail client does and drives it
// from the command line. Every failure is said in words, and none aborts.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "frame/host.h"
#include "support/version.h"
#include "tools/host/host_entry_points.h"
#include "tools/host/loaded_plugin.h"

namespace {

// %s: the version text that BKA_GetVersion hands out by default.
constexpr char kUsage[] =
    "usage: orvane-host [--plugin DLL] [--host-version TEXT] COMMAND\n"
    "options:\n"
    "  --plugin DLL         the plug-in to load\n"
    "                       (default: Orvane.dll in this program's own folder)\n"
    "  --host-version TEXT  the version that BKA_GetVersion reports to the plug-in\n"
    "                       (default: %s), for trying the plug-in's rule that\n"
    "                       a host of 2.00.06 or later must export BKA_SetStatus\n"
    "  --help, -h           print this and end\n"
    "commands:\n"
    "  send FILE [-o OUT]   pass FILE to BKC_OnSend as an outgoing message and write\n"
    "                       the text as the plug-in left it (default: standard\n"
    "                       output); like the mail client's, the text ends at its\n"
    "                       first NUL byte\n"
    "  status               start the plug-in and tell whether it is active\n"
    "  info                 print the four fields BKC_OnPlugInInfo fills\n"
    "  version FILE         print the ten version values of any module FILE, then the\n"
    "                       file and product version numbers of its fixed part\n"
    "messages and the texts of info and version are printed as UTF-8\n";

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

// Messages hold paths and the system's words, both in the ANSI code page.
void Say(const std::string& message)
{
    std::fprintf(stderr, "orvane-host: %s\n", ToUtf8(message.data(), message.size()).c_str());
}

int Fail(const std::string& message)
{
    Say(message);
    return 1;
}

// A command line that asks for nothing this program does.
int WrongUsage(const std::string& message)
{
    Say(message + "\n(orvane-host --help tells the commands and options)");
    return 2;
}

// The system's words for a Win32 error, and its number. Words that name the
// file ("%1 is not a valid Win32 application.") get its path.
std::string SystemMessage(DWORD error, const std::string& path)
{
    char* text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = length ? std::string(text, length) : std::string();
    LocalFree(text);
    // No trail byte of a double-byte character is a blank or a line end.
    while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' '))
        words.pop_back();
    for (size_t at = words.find("%1"); at != std::string::npos; at = words.find("%1", at + path.size()))
        words.replace(at, 2, path);
    return words + (words.empty() ? "" : " ") + "(error " + std::to_string(error) + ")";
}

// Why the file cannot be read as a file, or empty when it can; its size then.
std::string FileProblem(const std::string& path, ULONGLONG& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return SystemMessage(GetLastError(), path);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return "it is a folder, not a file";
    size = static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return {};
}

// The same for a module: an empty file is none, and the loader's error for it
// would speak of a volume altered from outside.
std::string ModuleProblem(const std::string& path)
{
    ULONGLONG size = 0;
    std::string problem = FileProblem(path, size);
    return !problem.empty() || size ? problem : "it is empty, not a module";
}

// Orvane.dll in this program's own folder.
std::string PluginBesideThisProgram()
{
    std::string path(MAX_PATH, '\0');
    DWORD length;
    // A path that does not fit comes back cut to the buffer's size, or up to
    // two bytes short of it where the cut falls in a double-byte character.
    while ((length = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()))) + 2 >= path.size())
        path.resize(path.size() * 2);
    path.resize(length);
    // Past the last separator, which is no trail byte of a double-byte character.
    size_t folder = 0;
    for (const char* at = path.c_str(); *at; at = CharNextA(at)) {
        if (*at == '\\' || *at == '/')
            folder = static_cast<size_t>(at - path.c_str()) + 1;
    }
    return path.substr(0, folder) + "Orvane.dll";
}

// The whole file and a terminator after it, or the reason why not.
std::string ReadMessage(const std::string& path, std::unique_ptr<char[]>& text, size_t& length)
{
    ULONGLONG size = 0;
    std::string problem = FileProblem(path, size);
    if (!problem.empty())
        return problem;
    std::string tooLarge = "it is too large to hold in memory (" + std::to_string(size) + " bytes)";
    if (size >= SIZE_MAX)
        return tooLarge;
    try {
        text.reset(new char[static_cast<size_t>(size) + 1]);
    } catch (const std::bad_alloc&) {
        return tooLarge;
    }

    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return SystemMessage(GetLastError(), path);
    // A file that changed since its size was read gives what it holds up to that size.
    length = 0;
    DWORD got = 1;
    while (length < size && got) {
        DWORD chunk = static_cast<DWORD>(std::min<ULONGLONG>(size - length, 1u << 30));
        if (!::ReadFile(file, text.get() + length, chunk, &got, nullptr)) {
            problem = SystemMessage(GetLastError(), path);
            break;
        }
        length += got;
    }
    CloseHandle(file);
    text[length] = '\0';
    return problem;
}

// Writes all the bytes, or tells why not.
std::string WriteAll(HANDLE to, const char* bytes, size_t length, const std::string& path)
{
    while (length) {
        DWORD written = 0;
        if (!WriteFile(to, bytes, static_cast<DWORD>(std::min<size_t>(length, 1u << 30)), &written, nullptr))
            return SystemMessage(GetLastError(), path);
        bytes += written;
        length -= written;
    }
    return {};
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

    std::unique_ptr<char[]> text;
    size_t length = 0;
    std::string problem = ReadMessage(input, text, length);
    if (!problem.empty())
        return Fail("cannot read " + input + ": " + problem);
    if (const void* nul = std::memchr(text.get(), '\0', length)) {
        size_t before = static_cast<size_t>(static_cast<const char*>(nul) - text.get());
        Say("warning: " + input + " holds a NUL byte at offset " + std::to_string(before)
            + "; the mail client would hand the plug-in only the " + std::to_string(before)
            + " bytes before it, and so does this host");
    }

    onSend(text.get());

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string target = output.empty() ? "the standard output" : output;
    if (!output.empty()) {
        DWORD attributes = GetFileAttributesA(output.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Fail("cannot write " + output + ": it is a folder, not a file");
        out = CreateFileA(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE)
            return Fail("cannot write " + output + ": " + SystemMessage(GetLastError(), output));
    }
    problem = WriteAll(out, text.get(), std::strlen(text.get()), target);
    if (!output.empty() && !CloseHandle(out) && problem.empty())
        problem = SystemMessage(GetLastError(), output);
    return problem.empty() ? 0 : Fail("cannot write " + target + ": " + problem);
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
    std::string problem = ModuleProblem(file);
    if (!problem.empty())
        return Fail("cannot read " + file + ": " + problem);
    HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return Fail("cannot read " + file + ": " + SystemMessage(GetLastError(), file));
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

// The plug-in loaded, started, given the command and ended.
int RunWithPlugin(const std::string& pluginPath, const std::string& command, const std::string& input,
    const std::string& output)
{
    std::string problem = ModuleProblem(pluginPath);
    if (!problem.empty())
        return Fail("cannot load the plug-in " + pluginPath + ": " + problem);
    LoadedPlugin plugin(pluginPath);
    if (!plugin.Loaded())
        return Fail("cannot load the plug-in " + pluginPath + ": " + SystemMessage(GetLastError(), pluginPath));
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

struct Command {
    const char* Name;
    bool TakesFile;
};

constexpr Command kCommands[] = { { "send", true }, { "status", false }, { "info", false }, { "version", true } };

} // namespace

int main(int argc, char** argv)
{
    // Options go anywhere; the first other argument is the command, and the
    // rest its operands.
    std::string pluginPath, output;
    bool outputGiven = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::printf(kUsage, host::kDefaultVersionText);
            return 0;
        }
        if (argument == "--plugin" || argument == "--host-version" || argument == "-o") {
            if (i + 1 == argc)
                return WrongUsage(argument + " needs a value");
            const char* value = argv[++i];
            if (argument == "--plugin")
                pluginPath = value;
            else if (argument == "--host-version")
                host::SetVersionText(value);
            else
                output = value, outputGiven = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return WrongUsage("unknown option '" + argument + "'");
        } else {
            operands.push_back(argument);
        }
    }
    if (operands.empty()) {
        std::fprintf(stderr, kUsage, host::kDefaultVersionText);
        return 2;
    }

    const std::string& name = operands[0];
    const Command* command = nullptr;
    for (const Command& known : kCommands) {
        if (name == known.Name)
            command = &known;
    }
    if (!command)
        return WrongUsage("unknown command '" + name + "'");
    const size_t takes = command->TakesFile ? 2 : 1;
    if (operands.size() < takes)
        return WrongUsage(name + " needs FILE");
    if (operands.size() > takes)
        return WrongUsage("unexpected argument '" + operands[takes] + "': " + name
            + (command->TakesFile ? " takes one FILE" : " takes none"));
    if (outputGiven && name != "send")
        return WrongUsage("-o goes with send only");

    // Reads any module file; the plug-in is not loaded for it.
    if (name == "version")
        return Version(operands[1]);
    return RunWithPlugin(pluginPath.empty() ? PluginBesideThisProgram() : pluginPath, name,
        command->TakesFile ? operands[1] : std::string(), output);
}
