// The host's side of the binding: stand-in hosts built from one source, each
// lacking chosen entry points (each required one in turn), load the real
// plug-in and report what it did;
// and what the stand-in host prints of the plug-in's identity.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugin_paths.h"

namespace {

// Runs a host program with the arguments and returns what it printed.
std::string RunHost(const std::string& host, const std::string& arguments)
{
    std::string command = "\"" + ProgramFolder() + host + ".exe\" " + arguments;
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return "no pipe";
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char chunk[512];
        DWORD got;
        while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got)
            output.append(chunk, got);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        output = "cannot start " + command;
    }
    CloseHandle(readEnd);
    return output;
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
    const std::string comments = "Becky!での開封確認メールの送信エラーを強制的に解除するプラグインです。";
    EXPECT_EQ(RunHost("orvane-host", "info"),
        "Name: Orvane プラグイン\r\n"
        "Vendor: Orvane Project\r\n"
        "Version: 1, 1, 0, 0\r\n"
        "Description: " + comments + "\r\n");
    EXPECT_EQ(RunHost("orvane-host", "version \"" + PluginPath() + "\""),
        "CompanyName: Orvane Project\r\n"
        "FileDescription: Becky! Orvane プラグイン\r\n"
        "FileVersion: 1, 1, 0, 0\r\n"
        "InternalName: Orvane.dll\r\n"
        "LegalCopyright: Copyright (C) 2026 Orvane Project\r\n"
        "LegalTradeMarks: \r\n"
        "OriginalFilename: Orvane.dll\r\n"
        "ProductName: Orvane プラグイン\r\n"
        "ProductVersion: 1, 1, 0, 0\r\n"
        "Comments: " + comments + "\r\n");
}

} // namespace
