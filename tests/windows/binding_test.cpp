// The host's side of the binding: stand-in hosts built from one source, each
// lacking chosen entry points (each required one in turn), load the real
// plug-in and report what it did. What the stand-in host prints, and its
// command line: host_command_line_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child_process.h"
#include "tools/harness/plugin_paths.h"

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

} // namespace
