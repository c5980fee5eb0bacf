// The byte-level path and text code with code page 932's lead-byte test, so
// that the double-byte cases mean the same natively and under Wine.
#include "logic/module_paths.h"
#include "support/dbcs_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/cp932_lead_byte.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
TEST(Cp932LeadByte, AgreesWithThePlatform)
{
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(IsCp932LeadByte(static_cast<unsigned char>(byte)), IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE);
    }
}
#endif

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

struct CutCase {
    const char* Name;
    std::size_t Capacity;
    std::string Text;
    std::string Expected;
};

TEST(CopyCut, NeverLeavesHalfACharacter)
{
    // ア is 0x83 0x41; 亜 is 0x88 0x9F, whose trail byte lies in the lead-byte range.
    const CutCase cases[] = {
        { "fits", 6, "abcde", "abcde" },
        { "double-byte text fits", 5, "\x83\x41\x83\x41", "\x83\x41\x83\x41" },
        { "one short", 5, "abcde", "abcd" },
        { "cut before a lead byte", 4, "ab\x83\x41", "ab" },
        { "trail byte in lead range", 3, "\x88\x9F" "abc", "\x88\x9F" },
        { "only room for the terminator", 1, "\x83\x41", "" },
    };
    constexpr char kCanary = '\xA5';
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<char> buffer(c.Capacity + 8, kCanary);
        std::size_t copied = dbcs::CopyCut(buffer.data(), c.Capacity, c.Text.c_str(), IsCp932LeadByte);
        EXPECT_EQ(copied, c.Expected.size());
        EXPECT_EQ(std::string(buffer.data()), c.Expected);
        for (std::size_t i = c.Expected.size() + 1; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kCanary) << "byte " << i << " past the terminator was written";
    }
}

TEST(HoldsAnyOf, CountsOnlyBytesThatStandForThemselves)
{
    // ゾ is 0x83 0x5D, its trail byte ']'; 亜 is 0x88 0x9F, its trail byte in the lead-byte range.
    const struct {
        const char* Name;
        const char* Text;
        bool Holds;
    } cases[] = {
        { "the byte itself", "a]b", true },
        { "as a trail byte", "\x83\x5D", false },
        { "after a trail byte in the lead range", "\x88\x9F]", true },
        { "a lead byte before the terminator", "a\x83", false },
        { "empty", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(dbcs::HoldsAnyOf(c.Text, "]\r", IsCp932LeadByte), c.Holds);
    }
}

} // namespace
