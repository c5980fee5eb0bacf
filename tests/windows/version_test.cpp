// SVersion against real modules: test DLLs with crafted version resources,
// modules without one, and Orvane.dll itself; through the platform's query and
// through queries that report lengths as Windows may.
#include "support/version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tests/common/ansi_text.h"
#include "tests/common/plugin_identity.h"
#include "tests/common/version_queries.h"
#include "tools/harness/plugin_paths.h"

// Every array block comes filled with bytes that are no terminator and is
// followed by more, so that a byte the reader did not write, or a read past
// the end of its version block, shows in the text it gives. A write past the
// end shows when the block is freed.
constexpr std::size_t kTrailerSize = 64;
// Before the block, its size; as large as malloc's alignment, which it keeps.
constexpr std::size_t kHeaderSize = 16;
// The blocks whose trailer was written over, counted as they are freed.
int g_damagedBlocks;

void* operator new[](std::size_t size)
{
    char* raw = static_cast<char*>(std::malloc(kHeaderSize + size + kTrailerSize));
    if (!raw)
        throw std::bad_alloc();
    std::memcpy(raw, &size, sizeof size);
    char* block = raw + kHeaderSize;
    std::memset(block, 'q', size);
    std::memset(block + size, 'y', kTrailerSize);
    return block;
}

void operator delete[](void* block) noexcept
{
    if (!block)
        return;
    char* raw = static_cast<char*>(block) - kHeaderSize;
    std::size_t size = 0;
    std::memcpy(&size, raw, sizeof size);
    const char* trailer = raw + kHeaderSize + size;
    for (std::size_t i = 0; i < kTrailerSize; ++i) {
        if (trailer[i] != 'y') {
            ++g_damagedBlocks;
            break;
        }
    }
    std::free(raw);
}

void operator delete[](void* block, std::size_t) noexcept
{
    operator delete[](block);
}

namespace {

struct VersionCase {
    const char* Name;
    std::string Module;
    std::map<std::string, std::string> Expected; // every other value is empty
};

std::vector<VersionCase> VersionCases()
{
    const std::string folder = ProgramFolder();
    return {
        { "Japanese table chosen by the translation", folder + "version-japanese.dll",
            { { "CompanyName", Ansi("表示テスト株式会社") },
                { "FileDescription", Ansi("バージョン情報の試験") },
                { "ProductName", Ansi("日本語の表") },
                { "Comments", "\x83\x5C\x94\x5C\x95\x5C" } } },
        { "no translation: 040904B0", folder + "version-no_translation.dll",
            { { "CompanyName", "Default table" }, { "FileVersion", "3, 0, 0, 0" }, { "LegalTradeMarks", "None" } } },
        { "table filed in lower case", folder + "version-lower_case.dll",
            { { "InternalName", "lower.dll" }, { "OriginalFilename", Ansi("小文字.dll") } } },
        { "2047 bytes whole, 2048 cut to 2047", folder + "version-long_values.dll",
            { { "Comments", std::string(2046, 'a') + "Z" }, { "LegalTradeMarks", std::string(2047, 'b') } } },
        { "Orvane.dll", PluginPath(),
            { { "CompanyName", identity::kCompanyName },
                { "FileDescription", Ansi(identity::kFileDescription) },
                { "FileVersion", identity::kVersion },
                { "InternalName", identity::kFileName },
                { "LegalCopyright", identity::kLegalCopyright },
                { "OriginalFilename", identity::kFileName },
                { "ProductName", Ansi(identity::kProductName) },
                { "ProductVersion", identity::kVersion },
                { "Comments", Ansi(identity::kComments) } } },
        // The platform converts only the counted characters into the block's spare room.
        { "a count of 0, a count without the terminator", folder + "version-counts.dll",
            { { "CompanyName", "Next" }, { "ProductName", "Whole" } } },
        { "lengths that fit", folder + "version-lengths.dll", { { "CompanyName", "Lengths" }, { "ProductName", "Last" } } },
        // Lengths that do not fit: read as no resource.
        { "a root that claims far more than the block", folder + "version-root-past-block.dll", {} },
        { "a root that leaves too little room behind it", folder + "version-root-without-room.dll", {} },
        { "a root shorter than its header", folder + "version-root-too-short.dll", {} },
        { "a string table that claims more than its parent", folder + "version-child-past-parent.dll", {} },
        { "a value shorter than its key", folder + "version-value-too-short.dll", {} },
        { "a root 2 bytes past the block", folder + "version-root-2-past.dll", {} },
        { "a root 4 bytes past the block", folder + "version-root-4-past.dll", {} },
        { "a root of type 2", folder + "version-root-type-2.dll", {} },
        { "a root of type 0x20: another layout", folder + "version-root-type-0x20.dll", {} },
        { "a value of type 2", folder + "version-value-type-2.dll", {} },
        { "a count past the value's node", folder + "version-count-past-node.dll", {} },
        { "a key past its node", folder + "version-key-past-node.dll", {} },
        { "a child of length 0 with a key", folder + "version-zero-length-key.dll", {} },
        { "a child of length 0 without a key", folder + "version-zero-length-end.dll", {} },
        // 2 bytes choose no table: the default one is read.
        { "a translation of 2 bytes", folder + "version-short-translation.dll", { { "CompanyName", "Default" } } },
        { "module without a version resource", folder + "bare\\Orvane.dll", {} },
        { "no such file", folder + "no-such-module.dll", {} },
        { "empty path", "", {} },
    };
}

TEST(SVersion, ReadsTheTenValuesOfTheChosenTableWhateverLengthTheQueryReports)
{
    for (const version_queries::Answer& answer : version_queries::kAnswers) {
        for (const VersionCase& c : VersionCases()) {
            SCOPED_TRACE(std::string(answer.Name) + ", " + c.Name);
            const int damaged = g_damagedBlocks;
            {
                SVersion version(c.Module.c_str(), answer.Query);
                for (const SVersion::Value& value : SVersion::kValues) {
                    SCOPED_TRACE(value.Key);
                    const char* text = (version.*value.Text)();
                    ASSERT_NE(text, nullptr);
                    auto expected = c.Expected.find(value.Key);
                    EXPECT_EQ(std::string(text), expected == c.Expected.end() ? "" : expected->second);
                }
            }
            EXPECT_EQ(g_damagedBlocks, damaged) << "a block was written past its end";
        }
    }
}

int g_queries;

BOOL WINAPI CountedQuery(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length)
{
    ++g_queries;
    return VerQueryValueA(block, subBlock, value, length);
}

TEST(SVersion, ABlockThatTheQueryWouldWalkOutsideItsNodesIsNeverQueried)
{
    // The query trusts the lengths, counts, types and key terminators: the
    // ANSI copy of a value goes behind the root, wherever its length puts it,
    // inside the block or not, and it converts as many characters as the
    // count says, from wherever the key's terminator puts the value.
    const std::string folder = ProgramFolder();
    const struct {
        const char* Name;
        const char* Module;
        bool Queried;
    } cases[] = {
        { "lengths that fit", "version-lengths.dll", true },
        { "a root that claims far more than the block", "version-root-past-block.dll", false },
        { "a root that leaves too little room behind it", "version-root-without-room.dll", false },
        { "a root shorter than its header", "version-root-too-short.dll", false },
        { "a string table that claims more than its parent", "version-child-past-parent.dll", false },
        { "a value shorter than its key", "version-value-too-short.dll", false },
        { "a root 2 bytes past the block", "version-root-2-past.dll", false },
        { "a root 4 bytes past the block", "version-root-4-past.dll", false },
        { "a root of type 2", "version-root-type-2.dll", false },
        { "a root of type 0x20", "version-root-type-0x20.dll", false },
        { "a value of type 2", "version-value-type-2.dll", false },
        { "a count past the value's node", "version-count-past-node.dll", false },
        { "a key past its node", "version-key-past-node.dll", false },
        { "a child of length 0 with a key", "version-zero-length-key.dll", false },
        { "a child of length 0 without a key", "version-zero-length-end.dll", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        g_queries = 0;
        SVersion version((folder + c.Module).c_str(), &CountedQuery);
        char buffer[16] = "unchanged";
        EXPECT_EQ(version.QueryString("CompanyName", buffer, sizeof buffer), c.Queried);
        EXPECT_STREQ(buffer, c.Queried ? "Lengths" : "");
        EXPECT_EQ(g_queries != 0, c.Queried);
    }
}

TEST(SVersion, OrvaneCommentsAre70BytesOfCodePage932)
{
    SVersion version(PluginPath().c_str());
    EXPECT_EQ(std::strlen(version.Comments()), 70u);
    // "Orvane プラグイン" byte by byte, independent of any conversion.
    EXPECT_STREQ(version.ProductName(), "Orvane \x83\x76\x83\x89\x83\x4F\x83\x43\x83\x93");
}

TEST(SVersion, QueryStringCutsByBytesAndAlwaysTerminates)
{
    struct QueryCase {
        const char* Name;
        const char* Key;
        int Size;
        bool Found;
        std::string Expected;
    };
    const QueryCase cases[] = {
        { "absent key", "Absent", 10, false, "" },
        { "five bytes into 2048", "Short", 2048, true, "abcde" },
        { "exactly fits", "Short", 6, true, "abcde" },
        { "one byte short", "Short", 5, true, "abcd" },
        { "cut inside a double-byte character", "Comments", 4, true, "\x83\x5C\x94" },
        { "one byte: the terminator alone", "Short", 1, true, "" },
        { "size 0: nothing written", "Short", 0, false, "" },
        { "negative size: nothing written", "Short", -1, false, "" },
    };
    SVersion version((ProgramFolder() + "version-japanese.dll").c_str());
    constexpr char kCanary = '\xA5';
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<char> buffer(16 + (c.Size > 0 ? c.Size : 0), kCanary);
        EXPECT_EQ(version.QueryString(c.Key, buffer.data(), c.Size), c.Found);
        // The text and its terminator, or nothing at all without room.
        const std::string written = c.Size > 0 ? c.Expected + '\0' : "";
        EXPECT_EQ(std::string(buffer.data(), written.size()), written);
        for (std::size_t i = written.size(); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kCanary) << "byte " << i << " past the text was written";
    }
}

std::string g_queried;

BOOL WINAPI RecordingQuery(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length)
{
    g_queried = subBlock;
    return VerQueryValueA(block, subBlock, value, length);
}

TEST(SVersion, KeysBeyondWhatTheQueryPathHoldsAreNeverQueriedCut)
{
    SVersion version((ProgramFolder() + "version-japanese.dll").c_str(), &RecordingQuery);
    char buffer[16] = "unchanged";

    // wsprintfA's 1024 bytes hold the path for a key of 998 whole: 1024 less
    // the 25 of "\\StringFileInfo\\041104B0\\" and the terminator.
    const std::string longest(998, 'k');
    EXPECT_FALSE(version.QueryString(longest.c_str(), buffer, sizeof buffer));
    EXPECT_EQ(g_queried, "\\StringFileInfo\\041104B0\\" + longest);

    g_queried.clear();
    const std::string tooLong = longest + "k";
    EXPECT_FALSE(version.QueryString(tooLong.c_str(), buffer, sizeof buffer));
    EXPECT_EQ(g_queried, "");
    EXPECT_STREQ(buffer, "");
}

TEST(SVersion, AKeyWithABackslashIsAPathAndNeverQueried)
{
    // Below the values the block's layout is not checked.
    SVersion version((ProgramFolder() + "version-japanese.dll").c_str(), &RecordingQuery);
    const struct {
        const char* Name;
        const char* Key;
        bool Queried;
    } cases[] = {
        { "a path below a value", "CompanyName\\Below", false },
        { "a path that ends in a backslash", "CompanyName\\", false },
        { "a backslash alone", "\\", false },
        // In code page 932 the trail byte of 表 is a backslash.
        { "a double-byte key", "\x95\x5C", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        g_queried.clear();
        char buffer[16] = "unchanged";
        EXPECT_FALSE(version.QueryString(c.Key, buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(g_queried, c.Queried ? std::string("\\StringFileInfo\\041104B0\\") + c.Key : "");
    }
}

// The size the platform gives the block of the module below, and where the
// query below puts every string value.
DWORD g_blockSize;
const void* g_placement;
char g_outside[] = "not in the block";

// A query that places every string value at g_placement, or, when that is
// null, in the block's last four bytes, with no terminator after them, and
// reports a length far beyond.
BOOL WINAPI QueryPlacingValues(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length)
{
    if (!version_queries::IsStringValue(subBlock))
        return VerQueryValueA(block, subBlock, value, length);
    if (g_placement) {
        *value = const_cast<void*>(g_placement);
    } else {
        char* tail = static_cast<char*>(const_cast<void*>(block)) + g_blockSize - 4;
        std::memset(tail, 'x', 4);
        *value = tail;
    }
    *length = 4096;
    return TRUE;
}

TEST(SVersion, AValueIsNeverReadPastItsBlock)
{
    const std::string module = PluginPath();
    DWORD handle = 0;
    g_blockSize = GetFileVersionInfoSizeA(module.c_str(), &handle);
    ASSERT_GT(g_blockSize, 4u);
    const struct {
        const char* Name;
        const void* Placement;
        bool Found;
        const char* Expected;
    } cases[] = {
        { "unterminated at the block's end", nullptr, true, "xxxx" },
        { "outside the block", g_outside, false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        g_placement = c.Placement;
        SVersion version(module.c_str(), &QueryPlacingValues);
        for (const SVersion::Value& value : SVersion::kValues)
            EXPECT_STREQ((version.*value.Text)(), c.Expected) << value.Key;
        std::vector<char> buffer(4096);
        EXPECT_EQ(version.QueryString("Comments", buffer.data(), 4096), c.Found);
        EXPECT_STREQ(buffer.data(), c.Expected);
    }
}

// A query that leaves the block's room behind each string value's ANSI copy
// full of 'x' up to the block's end, as the platform need not clear it.
BOOL WINAPI QueryFillingTheRoomBehind(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length)
{
    if (!VerQueryValueA(block, subBlock, value, length))
        return FALSE;
    if (version_queries::IsStringValue(subBlock)) {
        // Wine reports the bytes that it converted.
        char* behind = static_cast<char*>(*value) + *length;
        char* end = static_cast<char*>(const_cast<void*>(block)) + g_blockSize;
        std::memset(behind, 'x', static_cast<std::size_t>(end - behind));
    }
    return TRUE;
}

TEST(SVersion, AValueIsNeverReadPastItsNode)
{
    // The values of version-counts.dll, whose counts leave out the
    // terminators: a value holds its count of UTF-16 characters' bytes.
    const std::string module = ProgramFolder() + "version-counts.dll";
    DWORD handle = 0;
    g_blockSize = GetFileVersionInfoSizeA(module.c_str(), &handle);
    ASSERT_GT(g_blockSize, 4u);
    SVersion version(module.c_str(), &QueryFillingTheRoomBehind);
    // "Next" counted 4: 8 bytes, of which its copy fills 4.
    EXPECT_STREQ(version.CompanyName(), "Nextxxxx");
    // Counted 0: no byte.
    EXPECT_STREQ(version.Comments(), "");
    // Counted with its terminator, which the copy holds.
    EXPECT_STREQ(version.ProductName(), "Whole");
}

// Where the query below puts the translation entry {0x0411, 0x04B0}, which
// chooses the Japanese table of the module below.
enum class TranslationPlace {
    Outside,
    InTheLastFourBytes,
    AcrossTheEnd
};
TranslationPlace g_translationPlace;
WORD g_japanese[2] = { 0x0411, 0x04B0 };

BOOL WINAPI QueryPlacingTranslation(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length)
{
    if (std::strcmp(subBlock, "\\VarFileInfo\\Translation") != 0)
        return VerQueryValueA(block, subBlock, value, length);
    char* end = static_cast<char*>(const_cast<void*>(block)) + g_blockSize;
    switch (g_translationPlace) {
    case TranslationPlace::Outside:
        *value = g_japanese;
        break;
    case TranslationPlace::InTheLastFourBytes:
        std::memcpy(end - 4, g_japanese, 4);
        *value = end - 4;
        break;
    case TranslationPlace::AcrossTheEnd:
        std::memcpy(end - 2, g_japanese, 2);
        *value = end - 2;
        break;
    }
    *length = 4;
    return TRUE;
}

TEST(SVersion, TheTranslationIsReadOnlyFromTheBlock)
{
    // The module has no translation entry of its own: 040904B0 by default.
    const std::string module = ProgramFolder() + "version-no_translation.dll";
    DWORD handle = 0;
    g_blockSize = GetFileVersionInfoSizeA(module.c_str(), &handle);
    ASSERT_GT(g_blockSize, 4u);
    const struct {
        const char* Name;
        TranslationPlace Place;
        std::string CompanyName;
    } cases[] = {
        { "outside the block", TranslationPlace::Outside, "Default table" },
        { "in the block's last four bytes", TranslationPlace::InTheLastFourBytes, Ansi("日本語の表") },
        { "across the block's end", TranslationPlace::AcrossTheEnd, "Default table" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        g_translationPlace = c.Place;
        SVersion version(module.c_str(), &QueryPlacingTranslation);
        EXPECT_EQ(std::string(version.CompanyName()), c.CompanyName);
    }
}

TEST(SVersion, FetchStringGivesTheCallerItsOwnCopy)
{
    SVersion version((ProgramFolder() + "version-japanese.dll").c_str());
    std::unique_ptr<char[]> first = version.FetchString("Short");
    std::unique_ptr<char[]> second = version.FetchString("Short");
    EXPECT_STREQ(first.get(), "abcde");
    // cppcheck-suppress mismatchingContainers ; two blocks compared by address, no iterators
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ(version.FetchString("Absent").get(), "");
}

TEST(SVersion, TheCutTo2047BytesIsTheReadersOwn)
{
    // The resource holds all 2048 bytes: a larger destination gets them whole.
    SVersion version((ProgramFolder() + "version-long_values.dll").c_str());
    std::vector<char> buffer(4096);
    EXPECT_TRUE(version.QueryString("LegalTradeMarks", buffer.data(), 4096));
    EXPECT_EQ(std::string(buffer.data()), std::string(2047, 'b') + "Z");
    EXPECT_EQ(std::string(version.FetchString("LegalTradeMarks").get()), std::string(2047, 'b'));
}

// The module's resources as the platform sees them.
class OrvaneResources : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Module, nullptr) << GetLastError(); }
    void TearDown() override
    {
        if (Module)
            FreeLibrary(Module);
    }

    std::string Resource(LPCSTR type, int id, WORD language) const
    {
        HRSRC found = FindResourceExA(Module, type, MAKEINTRESOURCEA(id), language);
        if (!found)
            return {};
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(Module, found)));
        return std::string(bytes, SizeofResource(Module, found));
    }

    HMODULE Module = LoadLibraryExA(PluginPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
};

TEST_F(OrvaneResources, VersionResourceIsJapaneseWithTheFixedPart)
{
    EXPECT_TRUE(Resource(RT_VERSION, 1, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)).empty());
    std::string block = Resource(RT_VERSION, 1, MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    ASSERT_FALSE(block.empty());

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The fields from the file version on, in their order: file and product
    // version, flags mask, flags, operating system, type, subtype, date.
    const std::vector<DWORD> expected = { identity::kFixedVersionMS, identity::kFixedVersionLS,
        identity::kFixedVersionMS, identity::kFixedVersionLS, 0x17, 0, 0x4, 0x2, 0, 0, 0 };
    const DWORD* fields = &fixed->dwFileVersionMS;
    EXPECT_EQ(std::vector<DWORD>(fields, fields + expected.size()), expected);

    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0411);
    EXPECT_EQ(translation[1], 0x04B0);
}

TEST_F(OrvaneResources, ManifestAsksForNothingButTheInvokersRights)
{
    std::string manifest = Resource(RT_MANIFEST, 2, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("manifestVersion=\"1.0\""), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
    EXPECT_EQ(manifest.find("dependency"), std::string::npos);
}

} // namespace
