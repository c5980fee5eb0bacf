// The host's side of the binding: stand-in hosts built from one source, each
// lacking chosen entry points, load the real plug-in and report what it did;
// and what the stand-in host prints of the plug-in's identity.
#include <gtest/gtest.h>

#include <string>

#include "tests/child_process.h"
#include "tests/plugin_paths.h"

namespace {

// Runs a host program with the arguments and returns what it printed.
std::string RunHost(const std::string& host, const std::string& arguments)
{
    return RunChild("\"" + ProgramFolder() + host + ".exe\" " + arguments).Output;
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
    { "host-without-GetVersion", "2.80.00", false, 0 },
    { "host-without-Command", "2.80.00", false, 0 },
    { "host-without-GetWindowHandles", "2.80.00", false, 0 },
    { "host-without-Connect", "2.80.00", false, 0 },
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
