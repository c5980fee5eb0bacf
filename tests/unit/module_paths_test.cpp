// The module's path and the settings path beside it, byte by byte, with code
// page 932's lead-byte test so that the double-byte cases mean the same
// natively and under Wine.
#include "logic/portable/module_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/cp932_lead_byte.h"

namespace {

struct PathCase {
    const char* Name;
    std::string ModulePath;
    std::string Expected; // empty: no settings path
};

std::vector<PathCase> PathCases()
{
    const std::string d245(245, 'd');
    const std::string d246(246, 'd');
    return {
        { "plain", "C:\\Apps\\Mail\\Orvane.dll", "C:\\Apps\\Mail\\Orvane.ini" },
        { "two dots", "C:\\Apps\\Mail\\Orvane.old.dll", "C:\\Apps\\Mail\\Orvane.old.ini" },
        { "no dot", "C:\\Apps\\Mail\\Orvane", "C:\\Apps\\Mail\\Orvane.ini" },
        { "dot in directory only", "C:\\Apps.v2\\Mail\\Orvane", "C:\\Apps.v2\\Mail\\Orvane.ini" },
        { "slashes", "C:/Apps/Mail/Orvane.dll", "C:/Apps/Mail/Orvane.ini" },
        { "mixed separators", "C:\\Apps/Mail.x\\Orvane", "C:\\Apps/Mail.x\\Orvane.ini" },
        // 表 is 0x95 0x5C: its trail byte is the code of the backslash.
        { "CP932 directory", "C:\\\x95\x5C\\Orvane.dll", "C:\\\x95\x5C\\Orvane.ini" },
        { "CP932 extension", "C:\\Mail\\Orvane.\x95\x5C", "C:\\Mail\\Orvane.ini" },
        { "CP932 name", "C:\\Mail\\\x83\x5C\x83\x74\x83\x67.dll", "C:\\Mail\\\x83\x5C\x83\x74\x83\x67.ini" },
        { "no drive", "\\Apps\\Orvane.dll", "\\Apps\\Orvane.ini" },
        { "UNC", "\\\\server\\share\\Orvane.dll", "\\\\server\\share\\Orvane.ini" },
        { "no directory", "Orvane.dll", "Orvane.ini" },
        { "drive, no directory", "C:Orvane.dll", "C:Orvane.ini" },
        { "empty", "", "" },
        { "result of 259 bytes", "C:\\" + d245 + "\\Orvane.dll", "C:\\" + d245 + "\\Orvane.ini" },
        { "result of 260 bytes", "C:\\" + d246 + "\\Orvane.dll", "" },
        { "shorter extension, result of 260 bytes", "C:\\" + d246 + "\\Orvane.d", "" },
        { "directory of 256 bytes", "\\" + std::string(254, 'd') + "\\", "" },
        { "directory of 300 bytes", "C:\\" + std::string(298, 'd') + "\\Orvane.dll", "" },
        { "base name of 256 bytes", std::string(256, 'b') + ".dll", "" },
        { "base name of 300 bytes", "C:\\" + std::string(300, 'b') + ".dll", "" },
    };
}

TEST(SettingsPathFor, ReplacesTheExtensionOrGivesNothing)
{
    for (const PathCase& c : PathCases()) {
        SCOPED_TRACE(c.Name);
        char settingsPath[paths::kPathCapacity];
        std::memset(settingsPath, 'x', sizeof settingsPath);
        bool ok = paths::SettingsPathFor(c.ModulePath.c_str(), IsCp932LeadByte, settingsPath);
        EXPECT_EQ(ok, !c.Expected.empty());
        ASSERT_NE(std::memchr(settingsPath, '\0', sizeof settingsPath), nullptr);
        EXPECT_EQ(std::string(settingsPath), c.Expected);
    }
}

TEST(TakeWholeModulePath, OnlyAPathThatEndsWithinItsBufferIsWhole)
{
    // The room as GetModuleFileNameA may leave it: the place of the terminator
    // (none: the room filled, unterminated, as Windows XP cuts).
    const struct {
        const char* Name;
        std::size_t Terminator;
        bool Whole;
    } cases[] = {
        { "259 bytes", 259, true },
        { "260 bytes", 260, false },
        { "a cut that fills the room but for its terminator", paths::kModulePathQueryCapacity - 1, false },
        { "no terminator", paths::kModulePathQueryCapacity, false },
        { "empty: the call failed", 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        char room[paths::kModulePathQueryCapacity];
        std::memset(room, 'p', sizeof room);
        if (c.Terminator < sizeof room)
            room[c.Terminator] = '\0';
        char modulePath[paths::kPathCapacity];
        std::memset(modulePath, 'x', sizeof modulePath);
        EXPECT_EQ(paths::TakeWholeModulePath(room, modulePath), c.Whole);
        EXPECT_EQ(std::string(modulePath), c.Whole ? std::string(c.Terminator, 'p') : "");
    }
}

} // namespace
