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
#include "tools/host/windows_names.h"

namespace {

std::string HostProgram()
{
    return ProgramFolder() + "orvane-host.exe";
}

// Adds the quotes and escapes nothing: a path given here must hold no quote and end in no
// backslash, which the usual Windows parsing would take together with the closing quote.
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
    // The first call only measures, the second fills. The length is passed instead of -1, so no
    // terminator is counted; an empty text measures 0 and stays empty.
    std::wstring wide(MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], static_cast<int>(wide.size()));
    return wide;
}

std::string Utf8(const std::wstring& wide)
{
    // Measures and fills as Wide does. One character may take several bytes, U+00E4 becoming C3
    // A4, so the wide length would not do as the size.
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
    // The DOS header's 64 bytes are followed at once by the NT headers, so its own size is the
    // offset that e_lfanew has to give.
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
    // With no sections, the image is one aligned page of 0x1000 bytes and the headers take one
    // file-alignment unit of 0x200.
    optional.SizeOfImage = 0x1000;
    optional.SizeOfHeaders = 0x200;
    optional.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_GUI;
    optional.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    std::string bytes(reinterpret_cast<const char*>(&headers), sizeof headers);
    // The structures fill 64 + 264 = 328 bytes; zeros extend the file to the 512 that
    // SizeOfHeaders declares.
    bytes.resize(optional.SizeOfHeaders);
    WriteFileBytes(path, bytes);
}

// A file of `size` bytes that takes no room on disk: nothing but a length.
void WriteSparseFile(const std::string& path, LONGLONG size)
{
    const OwnedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A failed ASSERT returns from this function alone: the calling test goes on, marked as
    // failed.
    ASSERT_TRUE(file.Valid());
    DWORD returned;
    // Marked sparse before it gets its length, so that the range up to the new end is a hole and
    // not allocated clusters.
    DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    // SetEndOfFile cuts or extends the file at the current position, so the pointer has to be
    // moved first; && keeps that order.
    EXPECT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get()));
}

// The system's words for a Win32 error, in UTF-8 as the host prints them, with
// the file named where they name one, then the error's number.
std::string SystemWords(DWORD error, const std::string& path)
{
    // With the allocate flag the function stores the address of a buffer of its own here, hence
    // the cast at the call and the LocalFree after the copy.
    wchar_t* text = nullptr;
    // Ignoring inserts leaves a "%1" in the text as it is; the loop below puts the path there.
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

// What a run printed on each of its two outputs, apart, and how it ended.
struct SeparateRun {
    std::string Output;
    std::string Errors;
    DWORD ExitCode;
};

// The host with `input` as its standard input, and its standard output and
// standard error each into a file of its own.
SeparateRun RunHostApart(const std::string& arguments, HANDLE input, const ScratchFolder& scratch)
{
    // Both files are reused from run to run; CREATE_ALWAYS empties them, so nothing of an earlier
    // run is compared.
    const std::string outputPath = scratch.Path + "stdout.txt", errorsPath = scratch.Path + "stderr.txt";
    SeparateRun run { {}, {}, 0 };
    {
        SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
        const OwnedHandle output(
            CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        const OwnedHandle errors(
            CreateFileA(errorsPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        // The caller's handle may have been opened without inheritance, so it is marked now. A
        // null input stays null, and the child then gets no standard input.
        SetHandleInformation(input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        STARTUPINFOA startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output.Get();
        startup.hStdError = errors.Get();
        PROCESS_INFORMATION process {};
        // CreateProcess takes the command line as a writable buffer, so it needs a string of its
        // own and not a constant.
        std::string command = Quoted(HostProgram()) + " " + arguments;
        EXPECT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
            << GetLastError();
        const OwnedHandle child(process.hProcess), childThread(process.hThread);
        // A host that waits for input for ever fails here after 60 s; the exit code read next
        // would then be STILL_ACTIVE, 259.
        EXPECT_EQ(WaitForSingleObject(child.Get(), 60000), WAIT_OBJECT_0);
        GetExitCodeProcess(child.Get(), &run.ExitCode);
    }
    run.Output = ReadFileBytes(outputPath);
    run.Errors = ReadFileBytes(errorsPath);
    return run;
}

// Follows the message when the command line itself is wrong, exit code 2, and no other failure.
constexpr char kUsageHint[] = "(orvane-host --help tells the commands and options)\r\n";

// The two commands get the identity by different ways, info through BKC_OnPlugInInfo and version
// from the file's version resource; comparing both with the same constants keeps them in step.
TEST(StandInHost, PrintsTheIdentityInUtf8)
{
    // clang-format off
    EXPECT_EQ(RunHost("info").Output,
        std::string("Name: ") + identity::kProductName + "\r\n"
        "Vendor: " + identity::kCompanyName + "\r\n"
        "Version: " + identity::kVersion + "\r\n"
        "Description: " + identity::kComments + "\r\n");
    // LegalTradeMarks is there with an empty value: its line is printed with the space after the
    // colon, and not left out.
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
    // Compared from here to the end of the output, so the two lines must come last and in this
    // order. 65535 is the largest value of a 16-bit field, and the eight numbers all differ, so
    // swapped fields show.
    std::size_t numbers = run.Output.find("FixedFileVersion");
    ASSERT_NE(numbers, std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.substr(numbers), "FixedFileVersion: 1.2.3.65535\r\nFixedProductVersion: 7.8.9.10\r\n");
}

TEST(StandInHost, HelpGivesEveryDefaultAndEndsWell)
{
    // Help is asked for alone, after a command and after other options; in "send --help" it has to
    // win over the missing FILE.
    for (const char* arguments : { "--help", "-h", "send --help", "--plugin x.dll info -h" }) {
        SCOPED_TRACE(arguments);
        ChildRun run = RunHost(arguments);
        EXPECT_EQ(run.ExitCode, 0u);
        // Searching backwards from position 0 can match at the start only, so this tests for a
        // prefix.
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
    // Reads the bytes in the ANSI code page, then hands on to the wide constructor. In page 932
    // the byte "\xB9" thus becomes U+FF79, as the COM case below expects.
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

// Files, a folder, pipes and modules are prepared first; then each command line runs in a process
// of its own and its whole output is compared, so an additional line fails too.
TEST(StandInHost, SaysWhatIsWrongWithACommandLineAndNeverAborts)
{
    ScratchFolder scratch;
    const std::string message = scratch.Path + "receipt.eml";
    const std::string folder = scratch.Path + "folder";
    // Never created, so opening it fails with ERROR_FILE_NOT_FOUND; its folder exists, or the
    // error would be ERROR_PATH_NOT_FOUND.
    const std::string missing = scratch.Path + "missing.eml";
    const std::string text = scratch.Path + "text.dll";
    const std::string empty = scratch.Path + "empty.dll";
    // The size given below, 3221225472 bytes, is 3 GiB; the expected message repeats the number,
    // so the two have to change together.
    const std::string huge = scratch.Path + "huge.eml";
    const std::string bare = ProgramFolder() + "bare\\Orvane.dll";
    const std::string crashing = ProgramFolder() + "crashing-plugin.dll";
    const std::string x64 = scratch.Path + "x64.dll";
    // Kept wide from here on: passed through page 932, the U+00E4 would be lost before the host
    // could see it. No such file is created, since the name itself has to be refused.
    const std::wstring unheld = Wide(scratch.Path) + L"\u00e4.eml";
    const std::string pipe = "\\\\.\\pipe\\orvane-host-test-" + std::to_string(GetCurrentProcessId()) + "-"
        + std::to_string(GetTickCount());
    const std::string outputPipe = pipe + "-output";
    // A receipt with an empty sender, which the plug-in handles: in the cases with a wrong -o the
    // input is thus right and just the output fails.
    WriteFileBytes(message, "Subject: Read Receipt for x\r\nSender: <>\r\n\r\nRead.\r\n");
    WriteFileBytes(text, "Subject: no module\r\n\r\nJust text.\r\n");
    WriteFileBytes(empty, "");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // Larger than the whole address space of a 32-bit process.
    WriteSparseFile(huge, 3221225472);
    Write64BitModule(x64);
    // A module indeed: its bytes map as one.
    HMODULE mapped = LoadLibraryExA(x64.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Mapping as data runs no code and asks for no matching machine type, so success shows that
    // the later refusal is about the bitness, not about broken headers.
    ASSERT_TRUE(mapped) << GetLastError();
    FreeLibrary(mapped);
    // Directions are seen from the test, the pipe's server: outbound is what the host could read,
    // inbound below what it could write. The handles stay open until the test ends, since the name
    // can be opened only while a server end exists.
    const OwnedHandle pipeEnd(CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr));
    ASSERT_NE(pipeEnd.Get(), INVALID_HANDLE_VALUE);
    const OwnedHandle outputPipeEnd(
        CreateNamedPipeA(outputPipe.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr));
    ASSERT_NE(outputPipeEnd.Get(), INVALID_HANDLE_VALUE);

    // The host alone in a folder: its default plug-in is the one beside it, and none is there.
    ScratchFolder alone;
    // The copy's folder gets no Orvane.dll, so the run at the end shows that the default is looked
    // for beside the program that runs.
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
        // No device, as Windows documents: COM0, LPT0, and in code page 932 the
        // byte of a superscript 1 (0xB9), which is a half-width katakana there.
        { "send COM0.eml", "cannot read COM0.eml: " + SystemWords(kFileNotFound, "COM0.eml"), 1 },
        { "send lpt0", "cannot read lpt0: " + SystemWords(kFileNotFound, "lpt0"), 1 },
        { "send COM\xB9.eml", "cannot read COM\xEF\xBD\xB9.eml: " + SystemWords(kFileNotFound, "COM\xEF\xBD\xB9.eml"), 1 },
        { "send lpt9.txt", "cannot read lpt9.txt: LPT9 is a device name that Windows reserves in every folder, with any"
            " extension: give the file another name", 1 },
        { L"send \"" + unheld + L"\"", "the argument '" + Utf8(unheld) + "' holds '\xC3\xA4' (U+00E4), which the ANSI"
            " code page (932) cannot hold; this host, like the mail client, takes names in that code page", 1 },
        { "send " + Quoted(message) + " -o " + Quoted(folder), "cannot write " + folder + ": it is a folder, not a file",
            1 },
        { "send " + Quoted(message) + " -o NUL", "cannot write NUL: NUL is a device name that Windows reserves in every"
            " folder, with any extension: give the file another name", 1 },
        { "send " + Quoted(message) + " -o " + Quoted(outputPipe), "cannot write " + outputPipe + ": it is a device or a"
            " pipe, not a file (-o - writes to the standard output)", 1 },
        { "send " + Quoted(message) + " -o " + Quoted(scratch.Path + "missing\\sent.eml"), "cannot write " + scratch.Path
            + "missing\\sent.eml: " + SystemWords(ERROR_PATH_NOT_FOUND, scratch.Path + "missing\\sent.eml"), 1 },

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
        { "--plugin " + Quoted(crashing) + " info",
            "the plug-in called abort() in BKC_OnPlugInInfo; the program ends with exit code 3", 3 },

        { "version " + Quoted(missing), "cannot read " + missing + ": " + SystemWords(kFileNotFound, missing), 1 },
        { "version " + Quoted(folder), "cannot read " + folder + ": it is a folder, not a file", 1 },
        { "version " + Quoted(text), "cannot read " + text + ": " + SystemWords(kNotAModule, text), 1 },
        { "version " + Quoted(empty), "cannot read " + empty + ": it is empty, not a module", 1 },
        { "version " + Quoted(bare), bare + " has no version resource", 1 },
    };
    // clang-format on
    for (const WrongCommandLine& c : cases) {
        SCOPED_TRACE(Utf8(c.Arguments));
        // RunHost takes narrow text; the wide overload lets U+00E4 reach the host unchanged.
        ChildRun run = RunChild(Wide(Quoted(HostProgram()) + " ") + c.Arguments);
        EXPECT_TRUE(run.Finished);
        // A crash in the plug-in ends the host with the exception's own code, and abort() with 3,
        // so the codes in the table are not only 1 and 2.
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

TEST(StandInHost, SendsTheMessageAloneToTheStandardOutputAndSaysWhatChangedOnStandardError)
{
    ScratchFolder scratch;
    // The subject line is 27 characters and a line end, 29 bytes; "Sender: <>" and its line end
    // are 12. The removal message is built on these numbers.
    const std::string receipt = "Subject: Read Receipt for x\r\nSender: <>\r\n\r\nRead.\r\n";
    // The same empty sender under an ordinary subject has to stay. The body ends in a bare LF,
    // which shows that neither reading nor writing translates line ends.
    const std::string plain = "Subject: Hello\r\nSender: <>\r\n\r\nHi.\n";
    const std::string receiptPath = scratch.Path + "receipt.eml", plainPath = scratch.Path + "plain.eml";
    WriteFileBytes(receiptPath, receipt);
    WriteFileBytes(plainPath, plain);
    // The removed line counted from the text as written: line 2, from byte 29.
    const std::string removed = "orvane-host: removed line 2, \"Sender: <>\" and its line end: 12 bytes at byte offset 29\r\n";
    const std::string unchanged = "orvane-host: nothing changed (" + std::to_string(plain.size()) + " bytes)\r\n";

    // From a file, and from a pipe whose writer has closed its end.
    const OwnedHandle receiptFile(
        CreateFileA(receiptPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    OwnedHandle pipeRead, pipeWrite;
    ASSERT_TRUE(CreatePipe(pipeRead.Receive(), pipeWrite.Receive(), nullptr, 0));
    DWORD written = 0;
    // These 34 bytes fit into the pipe's buffer, so the write returns though nothing reads yet; a
    // text larger than the buffer would block here.
    ASSERT_TRUE(WriteFile(pipeWrite.Get(), plain.data(), static_cast<DWORD>(plain.size()), &written, nullptr));
    // As long as this end is open, the host would wait for more input and not see the end of the
    // text.
    pipeWrite.Close();
    struct Case {
        std::string Arguments;
        // Null where the arguments name a file. Each of the two handles serves one case: a second
        // reader would start where the first stopped.
        HANDLE Input;
        std::string Output;
        std::string Errors;
    };
    const Case cases[] = {
        { "send " + Quoted(receiptPath), nullptr, "Subject: Read Receipt for x\r\n\r\nRead.\r\n", removed },
        { "send " + Quoted(receiptPath) + " -o -", nullptr, "Subject: Read Receipt for x\r\n\r\nRead.\r\n", removed },
        { "send " + Quoted(plainPath), nullptr, plain, unchanged },
        { "send -", receiptFile.Get(), "Subject: Read Receipt for x\r\n\r\nRead.\r\n", removed },
        { "send -", pipeRead.Get(), plain, unchanged },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        SeparateRun run = RunHostApart(c.Arguments, c.Input, scratch);
        EXPECT_EQ(run.ExitCode, 0u);
        EXPECT_EQ(run.Output, c.Output);
        EXPECT_EQ(run.Errors, c.Errors);
    }
}

// The placing of what changed, from the text before and after: a removal that
// could lie in two places is the whole line; other removals and changes by
// their first byte.
TEST(StandInHost, PlacesWhatThePluginChanged)
{
    ScratchFolder scratch;
    struct Case {
        const char* Text;
        // The last text's empty sender stands after the blank line, in the body, and stays: 29 + 2
        // + 12 = 43 bytes.
        const char* Said;
    };
    // clang-format off
    const Case cases[] = {
        { "Subject: Read Receipt for x\nSender: <>\n\nRead.\n",
            "removed line 2, \"Sender: <>\" and its line end: 11 bytes at byte offset 28" },
        { "Sender: <>\r\nSubject: Read Receipt for x\r\n\r\nRead.\r\n",
            "removed line 1, \"Sender: <>\" and its line end: 12 bytes at byte offset 0" },
        { "Subject: Read Receipt for x\r\nSender: <>\r\nSender: <>\r\n\r\n",
            "removed line 2, \"Sender: <>\" and its line end: 12 bytes at byte offset 29" },
        { "Subject: Read Receipt for x\r\n\r\nSender: <>\r\n", "nothing changed (43 bytes)" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string input = scratch.Path + "message.eml";
        WriteFileBytes(input, c.Text);
        SeparateRun run = RunHostApart("send " + Quoted(input), nullptr, scratch);
        EXPECT_EQ(run.ExitCode, 0u);
        EXPECT_EQ(run.Errors, std::string("orvane-host: ") + c.Said + "\r\n");
    }
}

// As Windows documents them: CON, PRN, AUX, NUL, COM1-9 and LPT1-9, the
// superscript digits 1, 2 and 3 among the ports' digits.
TEST(StandInHost, TakesTheDeviceNamesThatWindowsReserves)
{
    // The name counts up to its first dot, without spaces at its end, in capitals: "aux.tar.gz"
    // gives AUX and "NUL  .eml" gives NUL. More characters, as in COM10 or CONSOLE, make it an
    // ordinary name.
    struct Case {
        const wchar_t* Name;
        // Empty where the name is no device.
        const wchar_t* Device;
    };
    const Case cases[] = {
        { L"con", L"CON" },
        { L"Prn.txt", L"PRN" },
        { L"aux.tar.gz", L"AUX" },
        { L"NUL  .eml", L"NUL" },
        { L"com1", L"COM1" },
        { L"COM9.log", L"COM9" },
        { L"lpt5", L"LPT5" },
        { L"COM\u00B9", L"COM\u00B9" },
        { L"lpt\u00B2.txt", L"LPT\u00B2" },
        { L"LPT\u00B3", L"LPT\u00B3" },
        { L"COM0", L"" },
        { L"LPT0.txt", L"" },
        { L"COM10", L"" },
        { L"COM\u2074", L"" }, // superscript 4
        { L"COM\uFF79", L"" }, // half-width katakana, byte 0xB9 in 932
        { L"CONSOLE", L"" },
        { L"my con.txt", L"" },
        { L"", L"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.Name));
        EXPECT_EQ(ReservedDevice(c.Name), c.Device);
    }
}

// The argument check on the ANSI code pages of Japanese, Western and UTF-8
// systems: where the first character that the page cannot hold lies.
TEST(StandInHost, FindsTheCharacterThatACodePageCannotHold)
{
    constexpr std::size_t kNone = std::wstring::npos;
    struct Case {
        UINT CodePage;
        const wchar_t* Text;
        // An index in UTF-16 units, npos when the page holds the whole text.
        std::size_t At;
        // 2 for a surrogate pair, so that both halves count as one character.
        std::size_t Units;
    };
    // The last text writes its c as \x63: a hex escape takes every hex digit that follows, so
    // \xD800c would be one escape.
    const Case cases[] = {
        { 932, L"C:\\\u65E5\u672C\\mail.eml", kNone, 0 },
        { 932, L"ab\u00E4c", 2, 1 },   // no look-alike 'a'
        { 932, L"x\U0001F600", 1, 2 }, // beyond the BMP
        { 1252, L"ab\u00E4c", kNone, 0 },
        { 1252, L"\u65E5", 0, 1 },
        { 1252, L"a\u0101", 1, 1 }, // a with macron: its look-alike is 'a'
        { CP_UTF8, L"ab\u00E4\u65E5\U0001F600", kNone, 0 },
        { CP_UTF8, L"ab\xD800\x63", 2, 1 }, // a lone surrogate before 'c'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.CodePage) + ": " + Utf8(c.Text));
        std::size_t units = 0;
        EXPECT_EQ(UnheldCharacter(c.Text, c.CodePage, units), c.At);
        // For a text held whole there is no character to measure, so the count is not compared.
        if (c.At != kNone) {
            EXPECT_EQ(units, c.Units);
        }
    }
}

TEST(StandInHost, WarnsOfANulByteAndSendsTheTextBeforeItAsTheMailClientWould)
{
    ScratchFolder scratch;
    const std::string input = scratch.Path + "with-nul.eml";
    const std::string output = scratch.Path + "sent.eml";
    // 48 bytes, then a NUL, then a second empty sender line that the plug-in never sees.
    const std::string before = "Subject: Read Receipt for x\r\nSender: <>\r\n\r\nRead.";
    // 29 + 12 + 2 + 5 bytes; the offset and the length in the expected warning rest on this sum.
    ASSERT_EQ(before.size(), 48u);
    // The NUL is added by count: inside a literal it would end the string where that is converted
    // from a pointer.
    WriteFileBytes(input, before + std::string(1, '\0') + "Sender: <>\r\n");

    // With -o naming a file the mail text goes there, so the output compared next holds the
    // messages alone.
    ChildRun run = RunHost("send " + Quoted(input) + " -o " + Quoted(output));
    EXPECT_EQ(run.ExitCode, 0u);
    // The warning comes first, then the removal. What is written is 48 - 12 = 36 bytes: nothing
    // from the NUL on, so not the second sender line either.
    EXPECT_EQ(run.Output,
        // clang-format off
        "orvane-host: warning: " + input + " holds a NUL byte at offset 48; the mail client would hand the plug-in only "
        "the 48 bytes before it, and so does this host\r\n"
        "orvane-host: removed line 2, \"Sender: <>\" and its line end: 12 bytes at byte offset 29\r\n");
    // clang-format on
    EXPECT_EQ(ReadFileBytes(output), "Subject: Read Receipt for x\r\n\r\nRead.");
}

} // namespace
