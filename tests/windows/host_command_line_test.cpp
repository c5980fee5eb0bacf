// The stand-in host's command line, through the real program: what it prints
// of the plug-in and of other modules, and for every way of getting it wrong,
// what it says and how it ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <winioctl.h>

#include <cstddef>
#include <string>
#include <utility>

#include "tests/common/child_process.h"
#include "tests/common/file_bytes.h"
#include "tests/common/plugin_identity.h"
#include "tests/common/scratch_folder.h"
#include "tools/harness/plugin_paths.h"

namespace {

std::string HostProgram()
{
    return ProgramFolder() + "orvane-host.exe";
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

ChildRun RunHost(const std::string& arguments, const std::string& program = HostProgram())
{
    return RunChild(Quoted(program) + " " + arguments);
}

std::wstring Wide(const std::string& text, UINT codePage = CP_ACP)
{
    std::wstring wide(MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], static_cast<int>(wide.size()));
    return wide;
}

std::string Utf8(const std::wstring& wide)
{
    std::string utf8(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                         nullptr),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0],
        static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}

// A DLL for x64 as a 64-bit linker writes one, headers only: a module that
// the loader of a 32-bit process refuses.
void Write64BitModule(const std::string& path)
{
    struct {
        IMAGE_DOS_HEADER Dos;
        IMAGE_NT_HEADERS64 Nt;
    } headers = {};
    headers.Dos.e_magic = IMAGE_DOS_SIGNATURE;
    headers.Dos.e_lfanew = sizeof headers.Dos;
    headers.Nt.Signature = IMAGE_NT_SIGNATURE;
    headers.Nt.FileHeader.Machine = IMAGE_FILE_MACHINE_AMD64;
    headers.Nt.FileHeader.SizeOfOptionalHeader = sizeof headers.Nt.OptionalHeader;
    headers.Nt.FileHeader.Characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_LARGE_ADDRESS_AWARE | IMAGE_FILE_DLL;
    IMAGE_OPTIONAL_HEADER64& optional = headers.Nt.OptionalHeader;
    optional.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    optional.ImageBase = 0x180000000;
    optional.SectionAlignment = 0x1000;
    optional.FileAlignment = 0x200;
    optional.MajorOperatingSystemVersion = optional.MajorSubsystemVersion = 6;
    optional.SizeOfImage = 0x1000;
    optional.SizeOfHeaders = 0x200;
    optional.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_GUI;
    optional.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    std::string bytes(reinterpret_cast<const char*>(&headers), sizeof headers);
    bytes.resize(optional.SizeOfHeaders);
    WriteFileBytes(path, bytes);
}

// A file of `size` bytes that takes no room on disk: nothing but a length.
void WriteSparseFile(const std::string& path, LONGLONG size)
{
    const OwnedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid());
    DWORD returned;
    DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get()));
}

// The system's words for a Win32 error, in UTF-8 as the host prints them, with
// the file named where they name one, then the error's number.
std::string SystemWords(DWORD error, const std::string& path)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        wide.pop_back();
    EXPECT_FALSE(wide.empty()) << "the system has no words for error " << error;
    std::string words(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                          nullptr),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &words[0],
        static_cast<int>(words.size()), nullptr, nullptr);
    // The search goes on after the path put in, which may hold "%1" itself.
    for (std::size_t at = words.find("%1"); at != std::string::npos; at = words.find("%1", at + path.size()))
        words.replace(at, 2, path);
    return words + " (error " + std::to_string(error) + ")";
}

// The Win32 errors that a wrong file brings: ERROR_FILE_NOT_FOUND, ERROR_BAD_EXE_FORMAT.
constexpr DWORD kFileNotFound = 2;
constexpr DWORD kNotAModule = 193;

constexpr char kUsageHint[] = "(orvane-host --help tells the commands and options)\r\n";

TEST(StandInHost, PrintsTheIdentityInUtf8)
{
    // clang-format off
    EXPECT_EQ(RunHost("info").Output,
        std::string("Name: ") + identity::kProductName + "\r\n"
        "Vendor: " + identity::kCompanyName + "\r\n"
        "Version: " + identity::kVersion + "\r\n"
        "Description: " + identity::kComments + "\r\n");
    EXPECT_EQ(RunHost("version " + Quoted(PluginPath())).Output,
        std::string("CompanyName: ") + identity::kCompanyName + "\r\n"
        "FileDescription: " + identity::kFileDescription + "\r\n"
        "FileVersion: " + identity::kVersion + "\r\n"
        "InternalName: " + identity::kFileName + "\r\n"
        "LegalCopyright: " + identity::kLegalCopyright + "\r\n"
        "LegalTradeMarks: \r\n"
        "OriginalFilename: " + identity::kFileName + "\r\n"
        "ProductName: " + identity::kProductName + "\r\n"
        "ProductVersion: " + identity::kVersion + "\r\n"
        "Comments: " + identity::kComments + "\r\n"
        "FixedFileVersion: " + identity::FixedVersionText() + "\r\n"
        "FixedProductVersion: " + identity::FixedVersionText() + "\r\n");
    // clang-format on
}

TEST(StandInHost, VersionPrintsTheFixedNumbersFieldByField)
{
    ChildRun run = RunHost("version " + Quoted(ProgramFolder() + "version-fixed_numbers.dll"));
    EXPECT_EQ(run.ExitCode, 0u);
    std::size_t numbers = run.Output.find("FixedFileVersion");
    ASSERT_NE(numbers, std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.substr(numbers), "FixedFileVersion: 1.2.3.65535\r\nFixedProductVersion: 7.8.9.10\r\n");
}

TEST(StandInHost, HelpGivesEveryDefaultAndEndsWell)
{
    for (const char* arguments : { "--help", "-h", "send --help", "--plugin x.dll info -h" }) {
        SCOPED_TRACE(arguments);
        ChildRun run = RunHost(arguments);
        EXPECT_EQ(run.ExitCode, 0u);
        EXPECT_EQ(run.Output.rfind("usage: orvane-host [--plugin DLL] [--host-version TEXT] COMMAND\r\n", 0), 0u)
            << run.Output;
        EXPECT_NE(run.Output.find("(default: Orvane.dll in this program's own folder)"), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find("(default: 2.80.00)"), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find("must export BKA_SetStatus"), std::string::npos) << run.Output;
    }
    // Without a command: the same text, as a failure.
    ChildRun bare = RunHost("");
    EXPECT_EQ(bare.ExitCode, 2u);
    EXPECT_EQ(bare.Output, RunHost("--help").Output);
}

struct WrongCommandLine {
    WrongCommandLine(const std::string& arguments, std::string message, DWORD exitCode)
        : WrongCommandLine(Wide(arguments), std::move(message), exitCode)
    {
    }
    // Arguments that the ANSI code page cannot hold.
    WrongCommandLine(std::wstring arguments, std::string message, DWORD exitCode)
        : Arguments(std::move(arguments))
        , Message(std::move(message))
        , ExitCode(exitCode)
    {
    }
    std::wstring Arguments;
    std::string Message; // after "orvane-host: "
    DWORD ExitCode;      // 2: wrong usage, with the hint; 1: what was asked failed; or the plug-in's crash
};

TEST(StandInHost, SaysWhatIsWrongWithACommandLineAndNeverAborts)
{
    ScratchFolder scratch;
    const std::string message = scratch.Path + "receipt.eml";
    const std::string folder = scratch.Path + "folder";
    const std::string missing = scratch.Path + "missing.eml";
    const std::string text = scratch.Path + "text.dll";
    const std::string empty = scratch.Path + "empty.dll";
    const std::string huge = scratch.Path + "huge.eml";
    const std::string bare = ProgramFolder() + "bare\\Orvane.dll";
    const std::string crashing = ProgramFolder() + "crashing-plugin.dll";
    const std::string x64 = scratch.Path + "x64.dll";
    const std::wstring unheld = Wide(scratch.Path) + L"\u00e4.eml";
    const std::string pipe = "\\\\.\\pipe\\orvane-host-test-" + std::to_string(GetCurrentProcessId()) + "-"
        + std::to_string(GetTickCount());
    WriteFileBytes(message, "Subject: Read Receipt for x\r\nSender: <>\r\n\r\nRead.\r\n");
    WriteFileBytes(text, "Subject: no module\r\n\r\nJust text.\r\n");
    WriteFileBytes(empty, "");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // Larger than the whole address space of a 32-bit process.
    WriteSparseFile(huge, 3221225472);
    Write64BitModule(x64);
    // A module indeed: its bytes map as one.
    HMODULE mapped = LoadLibraryExA(x64.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(mapped) << GetLastError();
    FreeLibrary(mapped);
    const OwnedHandle pipeEnd(CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr));
    ASSERT_NE(pipeEnd.Get(), INVALID_HANDLE_VALUE);

    // The host alone in a folder: its default plug-in is the one beside it, and none is there.
    ScratchFolder alone;
    const std::string aloneHost = alone.Path + "orvane-host.exe";
    ASSERT_TRUE(CopyFileA(HostProgram().c_str(), aloneHost.c_str(), TRUE));

    // clang-format off
    const WrongCommandLine cases[] = {
        { "frob", "unknown command 'frob'", 2 },
        { "--frob x info", "unknown option '--frob'", 2 },
        { "info --frob", "unknown option '--frob'", 2 },
        { "--plugin", "--plugin needs a value", 2 },
        { "status --host-version", "--host-version needs a value", 2 },
        { "send " + Quoted(message) + " -o", "-o needs a value", 2 },
        { "send", "send needs FILE", 2 },
        { "version", "version needs FILE", 2 },
        { "info extra", "unexpected argument 'extra': info takes none", 2 },
        { "status extra", "unexpected argument 'extra': status takes none", 2 },
        { "send a.eml b.eml", "unexpected argument 'b.eml': send takes one FILE", 2 },
        { "version a.dll b.dll", "unexpected argument 'b.dll': version takes one FILE", 2 },
        { "info -o out.eml", "-o goes with send only", 2 },
        { "send " + Quoted(message) + " -o --help", "-o needs a value", 2 },
        { "--plugin -h info", "--plugin needs a value", 2 },

        { "send " + Quoted(missing), "cannot read " + missing + ": " + SystemWords(kFileNotFound, missing), 1 },
        { "send " + Quoted(folder), "cannot read " + folder + ": it is a folder, not a file", 1 },
        { "send " + Quoted(huge), "cannot read " + huge + ": it is too large to hold in memory (3221225472 bytes)", 1 },
        { "send nul.eml", "cannot read nul.eml: NUL is a device name that Windows reserves in every folder, with any"
            " extension: give the file another name", 1 },
        { "send " + Quoted(scratch.Path + "Con .txt"), "cannot read " + scratch.Path + "Con .txt: CON is a device name"
            " that Windows reserves in every folder, with any extension: give the file another name", 1 },
        { "send " + Quoted(pipe), "cannot read " + pipe + ": it is a pipe, not a regular file", 1 },
        { L"send \"" + unheld + L"\"", "the argument '" + Utf8(unheld) + "' holds '\xC3\xA4' (U+00E4), which the ANSI"
            " code page (932) cannot hold; this host, like the mail client, takes names in that code page", 1 },
        { "send " + Quoted(message) + " -o " + Quoted(folder), "cannot write " + folder + ": it is a folder, not a file",
            1 },

        { "--plugin " + Quoted(missing) + " info",
            "cannot load the plug-in " + missing + ": " + SystemWords(kFileNotFound, missing), 1 },
        { "--plugin " + Quoted(folder) + " status", "cannot load the plug-in " + folder + ": it is a folder, not a file",
            1 },
        { "--plugin " + Quoted(text) + " info",
            "cannot load the plug-in " + text + ": " + SystemWords(kNotAModule, text), 1 },
        { "--plugin " + Quoted(empty) + " send " + Quoted(message),
            "cannot load the plug-in " + empty + ": it is empty, not a module", 1 },
        { "--plugin " + Quoted(x64) + " info", "cannot load the plug-in " + x64 + ": it is a 64-bit module (x64), while"
            " the mail client and its plug-ins, Orvane among them, are 32-bit", 1 },
        { "--plugin " + Quoted(crashing) + " send " + Quoted(message),
            "the plug-in crashed in BKC_OnSend, with exception 0xC0000005", EXCEPTION_ACCESS_VIOLATION },

        { "version " + Quoted(missing), "cannot read " + missing + ": " + SystemWords(kFileNotFound, missing), 1 },
        { "version " + Quoted(folder), "cannot read " + folder + ": it is a folder, not a file", 1 },
        { "version " + Quoted(text), "cannot read " + text + ": " + SystemWords(kNotAModule, text), 1 },
        { "version " + Quoted(empty), "cannot read " + empty + ": it is empty, not a module", 1 },
        { "version " + Quoted(bare), bare + " has no version resource", 1 },
    };
    // clang-format on
    for (const WrongCommandLine& c : cases) {
        SCOPED_TRACE(Utf8(c.Arguments));
        ChildRun run = RunChild(Wide(Quoted(HostProgram()) + " ") + c.Arguments);
        EXPECT_TRUE(run.Finished);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(run.Output, "orvane-host: " + c.Message + "\r\n" + (c.ExitCode == 2 ? kUsageHint : ""));
    }

    SCOPED_TRACE("the host alone in a folder");
    ChildRun run = RunHost("status", aloneHost);
    const std::string besideIt = alone.Path + "Orvane.dll";
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Output,
        "orvane-host: cannot load the plug-in " + besideIt + ": " + SystemWords(kFileNotFound, besideIt) + "\r\n");
}

TEST(StandInHost, SendsToTheStandardOutputForADash)
{
    ScratchFolder scratch;
    const std::string input = scratch.Path + "receipt.eml";
    WriteFileBytes(input, "Subject: Read Receipt for x\r\nSender: <>\r\n\r\nRead.\r\n");
    for (const char* output : { "", " -o -" }) {
        SCOPED_TRACE(output);
        ChildRun run = RunHost("send " + Quoted(input) + output);
        EXPECT_EQ(run.ExitCode, 0u);
        EXPECT_EQ(run.Output, "Subject: Read Receipt for x\r\n\r\nRead.\r\n");
    }
}

TEST(StandInHost, WarnsOfANulByteAndSendsTheTextBeforeItAsTheMailClientWould)
{
    ScratchFolder scratch;
    const std::string input = scratch.Path + "with-nul.eml";
    const std::string output = scratch.Path + "sent.eml";
    // 48 bytes, then a NUL, then a second empty sender line that the plug-in never sees.
    const std::string before = "Subject: Read Receipt for x\r\nSender: <>\r\n\r\nRead.";
    ASSERT_EQ(before.size(), 48u);
    WriteFileBytes(input, before + std::string(1, '\0') + "Sender: <>\r\n");

    ChildRun run = RunHost("send " + Quoted(input) + " -o " + Quoted(output));
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(run.Output,
        // clang-format off
        "orvane-host: warning: " + input + " holds a NUL byte at offset 48; the mail client would hand the plug-in only "
        "the 48 bytes before it, and so does this host\r\n");
    // clang-format on
    EXPECT_EQ(ReadFileBytes(output), "Subject: Read Receipt for x\r\n\r\nRead.");
}

} // namespace
