// The host's side of the binding: stand-in hosts built from one source, each
// lacking chosen entry points (each required one in turn), load the real
// plug-in and report what it did; and what the stand-in host prints of the
// plug-in's identity and of other files.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/plugin_identity.h"
#include "tests/plugin_paths.h"

namespace {

// Runs a host program with the arguments and returns what it printed.
std::string RunHost(const std::string& host, const std::string& arguments)
{
    return RunChild("\"" + ProgramFolder() + host + ".exe\" " + arguments).Output;
}

// The stand-in host's version command on a file, with how it ended.
ChildRun RunVersionCommand(const std::string& file)
{
    return RunChild("\"" + ProgramFolder() + "orvane-host.exe\" version \"" + file + "\"");
}

struct BindingCase {
    const char* Host;
    const char* Version;
    bool Active;
    int VersionCalls;
};

constexpr BindingCase kCases[] = {
    { "orvane-host", "2.80.00", true, 1 },
    { "orvane-host", "", true, 1 },
    { "orvane-host", "12345678", true, 1 },
    { "host-without-SetStatus", "2.00.05", true, 1 },
    { "host-without-SetStatus", "2.00.06", false, 1 },
    { "host-without-SetStatus", "2.00.10", false, 1 },
    { "host-without-SetStatus", "1.000000", false, 1 }, // eight characters: not compared
    { "host-without-SetStatus", "", true, 1 },
    { "host-without-optional", "2.00.05", true, 1 },
};

TEST(Binding, FollowsTheEntryPointsAndTheVersionRule)
{
    for (const BindingCase& c : kCases) {
        SCOPED_TRACE(std::string(c.Host) + " \"" + c.Version + "\"");
        std::string expected = std::string("active: ") + (c.Active ? "yes" : "no") + "\r\n"
            + "BKA_GetVersion calls: " + std::to_string(c.VersionCalls) + "\r\n";
        EXPECT_EQ(RunHost(c.Host, "--host-version \"" + std::string(c.Version) + "\" status"), expected);
    }
}

// The names the build made hosts without, one each: host-without-GetVersion lacks BKA_GetVersion.
std::vector<std::string> RequiredEntryPoints()
{
    std::vector<std::string> names;
    std::stringstream list(ORVANE_REQUIRED_ENTRY_POINTS);
    for (std::string name; std::getline(list, name, ',');)
        names.push_back(name);
    return names;
}

TEST(Binding, AHostLackingAnyRequiredEntryPointIsNotBoundNorAskedItsVersion)
{
    const std::vector<std::string> names = RequiredEntryPoints();
    EXPECT_EQ(names.size(), 54u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunHost("host-without-" + name.substr(std::strlen("BKA_")), "status"),
            "active: no\r\nBKA_GetVersion calls: 0\r\n");
    }
}

TEST(StandInHost, PrintsTheIdentityInUtf8)
{
    EXPECT_EQ(RunHost("orvane-host", "info"),
        std::string("Name: ") + identity::kProductName + "\r\n"
        "Vendor: " + identity::kCompanyName + "\r\n"
        "Version: " + identity::kVersion + "\r\n"
        "Description: " + identity::kComments + "\r\n");
    EXPECT_EQ(RunHost("orvane-host", "version \"" + PluginPath() + "\""),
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
        "FixedFileVersion: 1.1.0.0\r\n"
        "FixedProductVersion: 1.1.0.0\r\n");
}

TEST(StandInHost, VersionPrintsTheFixedNumbersFieldByField)
{
    ChildRun run = RunVersionCommand(ProgramFolder() + "version-fixed_numbers.dll");
    EXPECT_EQ(run.ExitCode, 0u);
    std::size_t numbers = run.Output.find("FixedFileVersion");
    ASSERT_NE(numbers, std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.substr(numbers), "FixedFileVersion: 1.2.3.65535\r\nFixedProductVersion: 7.8.9.10\r\n");
}

// A file in the temporary folder that holds the given bytes, removed with the object.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& bytes)
    {
        char folder[MAX_PATH];
        char name[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        GetTempFileNameA(folder, "ovh", 0, name);
        Path = name;
        std::ofstream(Path, std::ios::binary) << bytes;
    }
    ~TemporaryFile() { DeleteFileA(Path.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::string Path;
};

TEST(StandInHost, VersionFailsClearlyOnWhatIsNoModuleWithValues)
{
    TemporaryFile text("Subject: no module\r\n\r\nJust text.\r\n");
    TemporaryFile empty("");
    const struct {
        const char* Name;
        std::string Path;
        const char* Error;
    } cases[] = {
        { "folder", ProgramFolder() + "bare", " is a folder, not a module" },
        { "text file", text.Path, " is not a module" },
        { "empty file", empty.Path, " is not a module" },
        { "module without a version resource", ProgramFolder() + "bare\\Orvane.dll", " has no version resource" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ChildRun run = RunVersionCommand(c.Path);
        EXPECT_EQ(run.ExitCode, 1u);
        EXPECT_EQ(run.Output.rfind("orvane-host: " + c.Path + c.Error, 0), 0u) << run.Output;
        EXPECT_EQ(run.Output.find("CompanyName"), std::string::npos) << run.Output;
    }
}

} // namespace
