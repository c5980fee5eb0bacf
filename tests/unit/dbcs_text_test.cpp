// The double-byte text code, with code page 932's lead-byte test so that the
// double-byte cases mean the same natively and under Wine; the test itself
// checked against the platform's.
#include "support/portable/dbcs_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/common/cp932_lead_byte.h"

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
        // clang-format off
        { "trail byte in lead range", 3, "\x88\x9F" "abc", "\x88\x9F" },
        // clang-format on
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
