// The stand-in host: loads the plug-in as the mail client does and drives it
// from the command line. Every failure is said in words, and none aborts; a
// crash or an abort() in the plug-in ends the program, with the call named.
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "frame/host.h"
#include "support/version.h"
#include "tools/harness/loaded_plugin.h"
#include "tools/harness/owned_handle.h"
#include "tools/harness/plugin_paths.h"
#include "tools/host/host_entry_points.h"
#include "tools/host/windows_names.h"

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
    "  send FILE [-o OUT]   pass FILE (- for standard input) to BKC_OnSend as an\n"
    "                       outgoing message and write the text as the plug-in left\n"
    "                       it to the file OUT (default, and with -o -: standard\n"
    "                       output); standard error tells what the plug-in changed.\n"
    "                       Like the mail client's, the text ends at its first NUL\n"
    "                       byte. OUT is a file: a device or a pipe is refused\n"
    "                       (under Wine a path under /dev is the Wine server's)\n"
    "  status               start the plug-in and tell whether it is active\n"
    "  info                 print the four fields BKC_OnPlugInInfo fills\n"
    "  version FILE         print the ten version values of any module FILE, then the\n"
    "                       file and product version numbers of its fixed part\n"
    "messages and the texts of info and version are printed as UTF-8\n";

std::string ToCodePage(const std::wstring& wide, UINT codePage)
{
    int wideLength = static_cast<int>(wide.size());
    int length = WideCharToMultiByte(codePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string text(length, '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), wideLength, &text[0], length, nullptr, nullptr);
    return text;
}

std::string ToUtf8(const std::wstring& wide)
{
    return ToCodePage(wide, CP_UTF8);
}

std::wstring FromAnsi(const char* text, size_t length)
{
    if (length == 0)
        return {};
    int bytes = static_cast<int>(length);
    int wideLength = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
    std::wstring wide(wideLength, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, bytes, &wide[0], wideLength);
    return wide;
}

// Text of the ANSI code page as UTF-8, so that it reads right on a UTF-8 terminal.
std::string ToUtf8(const char* text, size_t length)
{
    return ToUtf8(FromAnsi(text, length));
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

// Why the path names a device that Windows reserves in every folder, or empty.
std::string DeviceProblem(const std::string& path)
{
    const size_t start = NameStart(path);
    const std::wstring device = ReservedDevice(FromAnsi(path.c_str() + start, path.size() - start));
    if (device.empty())
        return {};
    return ToCodePage(device, CP_ACP) + " is a device name that Windows reserves in every folder, with any extension: give the file another name";
}

// What a name that the file system gives no attributes for is, when it is
// there at all: a device or a pipe opens, but has no file's attributes.
std::string NoFileProblem(const std::string& path, DWORD error)
{
    std::string device = DeviceProblem(path);
    if (!device.empty())
        return device;
    const OwnedHandle opened(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!opened.Valid())
        return SystemMessage(error, path);
    DWORD type = GetFileType(opened.Get());
    return type == FILE_TYPE_PIPE ? "it is a pipe, not a regular file"
        : type == FILE_TYPE_CHAR  ? "it is a device, not a regular file"
                                  : "it is not a regular file";
}

// Why the file cannot be read as a file, or empty when it can; its size then.
std::string FileProblem(const std::string& path, ULONGLONG& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return NoFileProblem(path, GetLastError());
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

// The machine a module is made for, from its headers; 0 when it has none.
WORD ModuleMachine(const std::string& path)
{
    const OwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid())
        return 0;
    IMAGE_DOS_HEADER dos = {};
    DWORD signature = 0;
    IMAGE_FILE_HEADER header = {};
    DWORD got = 0;
    bool read = ReadFile(file.Get(), &dos, sizeof dos, &got, nullptr) && got == sizeof dos
        && dos.e_magic == IMAGE_DOS_SIGNATURE
        && SetFilePointer(file.Get(), dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER
        && ReadFile(file.Get(), &signature, sizeof signature, &got, nullptr) && got == sizeof signature
        && signature == IMAGE_NT_SIGNATURE && ReadFile(file.Get(), &header, sizeof header, &got, nullptr)
        && got == sizeof header;
    return read ? header.Machine : 0;
}

// Why the loader refused a module: the system's words, unless the module is
// one for a 64-bit machine, of which the loader says only that it is no module.
std::string LoadProblem(const std::string& path, DWORD error)
{
    struct Machine {
        WORD Type;
        const char* Name;
    };
    constexpr Machine k64Bit[] = { { IMAGE_FILE_MACHINE_AMD64, "x64" }, { IMAGE_FILE_MACHINE_ARM64, "ARM64" },
        { IMAGE_FILE_MACHINE_IA64, "Itanium" } };
    WORD machine = error == ERROR_BAD_EXE_FORMAT ? ModuleMachine(path) : 0;
    for (const Machine& known : k64Bit) {
        if (machine == known.Type)
            return std::string("it is a 64-bit module (") + known.Name
                + "), while the mail client and its plug-ins, Orvane among them, are 32-bit";
    }
    return SystemMessage(error, path);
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

    const OwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return SystemMessage(GetLastError(), path);
    // A file that changed since its size was read gives what it holds up to that size.
    length = 0;
    DWORD got = 1;
    while (length < size && got) {
        DWORD chunk = static_cast<DWORD>(std::min<ULONGLONG>(size - length, 1u << 30));
        if (!::ReadFile(file.Get(), text.get() + length, chunk, &got, nullptr)) {
            problem = SystemMessage(GetLastError(), path);
            break;
        }
        length += got;
    }
    text[length] = '\0';
    return problem;
}

// Standard input to its end and a terminator after it, or the reason why not.
std::string ReadStandardInput(std::unique_ptr<char[]>& text, size_t& length)
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::string read;
    try {
        std::vector<char> chunk(1 << 16);
        DWORD got = 0;
        BOOL readSome = FALSE;
        while ((readSome = ReadFile(in, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) && got)
            read.append(chunk.data(), got);
        // A pipe whose writer has closed its end is at its end.
        if (!readSome && GetLastError() != ERROR_BROKEN_PIPE)
            return SystemMessage(GetLastError(), "");
        text.reset(new char[read.size() + 1]);
    } catch (const std::bad_alloc&) {
        return "it is too large to hold in memory";
    }
    length = read.size();
    std::memcpy(text.get(), read.data(), length);
    text[length] = '\0';
    return {};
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

// The plug-in's callback under way, named when a crash ends the program in it.
const char* g_pluginCall;

LONG WINAPI SayWhichCallCrashed(EXCEPTION_POINTERS* crash)
{
    if (!g_pluginCall)
        return EXCEPTION_CONTINUE_SEARCH;
    // Nothing that allocates: the crash may have left the heap broken.
    std::fprintf(stderr, "orvane-host: the plug-in crashed in %s, with exception 0x%08lX\n", g_pluginCall,
        crash->ExceptionRecord->ExceptionCode);
    // The program ends, with the exception's code as its exit code.
    return EXCEPTION_EXECUTE_HANDLER;
}

template <typename Proc, typename... Arguments>
int CallPlugin(const char* name, Proc proc, Arguments... arguments)
{
    g_pluginCall = name;
    int result = proc(arguments...);
    g_pluginCall = nullptr;
    return result;
}

// abort() in the plug-in, whose runtime is this program's, raises SIGABRT;
// the runtime would then end the program with exit code 3 and no word.
void SayWhichCallAborted(int)
{
    std::fprintf(stderr, "orvane-host: the plug-in called abort() in %s; the program ends with exit code 3\n",
        g_pluginCall ? g_pluginCall : "none of its calls");
    std::_Exit(3);
}

// What the plug-in did to the text, for standard error: nothing, the bytes it
// removed (the line, when they are one, with its number) and where, or where
// its other change begins. Where the same bytes around a removal let it lie in
// more than one place ("\r\nSender: <>" or "Sender: <>\r\n"), it is the
// first place where they are a whole line, or else the first place of all.
std::string WhatChanged(const std::string& before, const char* after)
{
    const size_t was = before.size(), now = std::strlen(after);
    if (now == was && before.compare(0, was, after, now) == 0)
        return "nothing changed (" + std::to_string(was) + " bytes)";
    const size_t shorter = std::min(was, now);
    size_t same = 0, sameAtEnd = 0;
    while (same < shorter && before[same] == after[same])
        ++same;
    while (sameAtEnd < shorter && before[was - 1 - sameAtEnd] == after[now - 1 - sameAtEnd])
        ++sameAtEnd;
    const auto lineOf = [&before](size_t offset) {
        return std::to_string(1 + std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    };
    if (now < was && same + sameAtEnd >= now) {
        const size_t count = was - now;
        const auto wholeLine = [&before, count](size_t at) {
            return (at == 0 || before[at - 1] == '\n') && before.find('\n', at) == at + count - 1;
        };
        size_t at = now - sameAtEnd;
        while (at < same && !wholeLine(at))
            ++at;
        if (!wholeLine(at))
            at = now - sameAtEnd;
        const std::string place = std::to_string(count) + " bytes at byte offset " + std::to_string(at);
        if (!wholeLine(at))
            return "removed " + place + " (line " + lineOf(at) + ")";
        const size_t end = count > 1 && before[at + count - 2] == '\r' ? count - 2 : count - 1;
        return "removed line " + lineOf(at) + ", \"" + before.substr(at, end) + "\" and its line end: " + place;
    }
    return "the text changed from byte offset " + std::to_string(same) + " (line " + lineOf(same) + "): "
        + std::to_string(was) + " bytes before, " + std::to_string(now) + " after";
}

using NoArgProc = int(WINAPI*)();
using SendProc = int(WINAPI*)(char*);
using InfoProc = int(WINAPI*)(PlugInInfoRecord*);

int Send(const LoadedPlugin& plugin, const std::string& input, const std::string& output)
{
    auto onSend = plugin.Export<SendProc>("BKC_OnSend");
    if (!onSend)
        return Fail("the plug-in lacks BKC_OnSend");

    const bool fromStandardInput = input == "-";
    const std::string source = fromStandardInput ? "the standard input" : input;
    std::unique_ptr<char[]> text;
    size_t length = 0;
    std::string problem = fromStandardInput ? ReadStandardInput(text, length) : ReadMessage(input, text, length);
    if (!problem.empty())
        return Fail("cannot read " + source + ": " + problem);
    if (const void* nul = std::memchr(text.get(), '\0', length)) {
        size_t before = static_cast<size_t>(static_cast<const char*>(nul) - text.get());
        Say("warning: " + source + " holds a NUL byte at offset " + std::to_string(before)
            + "; the mail client would hand the plug-in only the " + std::to_string(before)
            + " bytes before it, and so does this host");
    }
    std::string handed;
    try {
        handed = text.get();
    } catch (const std::bad_alloc&) {
        return Fail("cannot read " + source + ": it is too large to hold in memory twice, as this host does to tell what the plug-in changed");
    }

    const bool toFile = !output.empty() && output != "-";
    OwnedHandle file;
    if (toFile) {
        problem = DeviceProblem(output);
        DWORD attributes = GetFileAttributesA(output.c_str());
        if (problem.empty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            problem = "it is a folder, not a file";
        if (problem.empty()) {
            *file.Receive() = CreateFileA(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                FILE_ATTRIBUTE_NORMAL, nullptr);
            if (!file.Valid())
                problem = SystemMessage(GetLastError(), output);
            else if (GetFileType(file.Get()) != FILE_TYPE_DISK)
                problem = "it is a device or a pipe, not a file (-o - writes to the standard output)";
        }
        if (!problem.empty())
            return Fail("cannot write " + output + ": " + problem);
    }

    CallPlugin("BKC_OnSend", onSend, text.get());
    Say(WhatChanged(handed, text.get()));

    const std::string target = toFile ? output : "the standard output";
    problem = WriteAll(toFile ? file.Get() : GetStdHandle(STD_OUTPUT_HANDLE), text.get(), std::strlen(text.get()), target);
    if (!file.Close() && problem.empty())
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
    CallPlugin("BKC_OnPlugInInfo", onPlugInInfo, &info);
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
        return Fail("cannot load the plug-in " + pluginPath + ": " + LoadProblem(pluginPath, GetLastError()));
    auto onStart = plugin.Export<NoArgProc>("BKC_OnStart");
    auto onExit = plugin.Export<NoArgProc>("BKC_OnExit");
    if (!onStart || !onExit)
        return Fail("the plug-in lacks BKC_OnStart or BKC_OnExit");

    CallPlugin("BKC_OnStart", onStart);
    int result = command == "send" ? Send(plugin, input, output)
        : command == "info"        ? Info(plugin)
                                   : Status(plugin);
    CallPlugin("BKC_OnExit", onExit);
    return result;
}

// The first argument, in UTF-8 with what is wrong with it, that holds a
// character that the ANSI code page cannot hold, or empty. The program's
// arguments come in that code page, where such a character becomes '?' or a
// look-alike ('ä' becomes 'a'): a name would lead to no file or to another one.
std::string UnheldArgument()
{
    int count = 0;
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> arguments(CommandLineToArgvW(GetCommandLineW(), &count), LocalFree);
    for (int i = 1; arguments && i < count; ++i) {
        const std::wstring argument = arguments.get()[i];
        size_t units = 0;
        const size_t at = UnheldCharacter(argument, CP_ACP, units);
        if (at == std::wstring::npos)
            continue;
        const std::wstring character = argument.substr(at, units);
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X",
            units == 2 ? 0x10000 + ((character[0] - 0xD800) << 10) + (character[1] - 0xDC00) : character[0]);
        return "the argument '" + ToUtf8(argument) + "' holds '" + ToUtf8(character) + "' (" + code
            + "), which the ANSI code page (" + std::to_string(GetACP())
            + ") cannot hold; this host, like the mail client, takes names in that code page";
    }
    return {};
}

struct Command {
    const char* Name;
    bool TakesFile;
};

constexpr Command kCommands[] = { { "send", true }, { "status", false }, { "info", false }, { "version", true } };

} // namespace

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(SayWhichCallCrashed);
    std::signal(SIGABRT, SayWhichCallAborted);
    std::string unheld = UnheldArgument();
    if (!unheld.empty()) {
        std::fprintf(stderr, "orvane-host: %s\n", unheld.c_str());
        return 1;
    }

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
            // An option in its place is a value forgotten, not a name.
            if (i + 1 == argc || (argv[i + 1][0] == '-' && argv[i + 1][1]))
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
    return RunWithPlugin(pluginPath.empty() ? PluginPath() : pluginPath, name,
        command->TakesFile ? operands[1] : std::string(), output);
}
