// SIniFile against real INI files in a scratch folder, through the platform's
// profile functions, counted where the number of calls matters, and cut as
// Windows may cut a long value.
#include "support/ini_file.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ansi_code_page.h"
#include "support/portable/dbcs_text.h"
#include "tests/common/allocation_log.h"
#include "tests/common/file_bytes.h"
#include "tests/common/scratch_folder.h"

namespace {

int g_reads;
int g_writes;

DWORD WINAPI CountedRead(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR path)
{
    ++g_reads;
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}

// A cut as Windows may make it: its ANSI profile functions convert from
// Unicode, and a double-byte character that no longer fits is dropped whole,
// leaving size - 2 bytes.
DWORD WINAPI CountedReadCutWhole(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR path)
{
    ++g_reads;
    std::vector<char> whole(4096);
    GetPrivateProfileStringA(section, key, defaultValue, whole.data(), static_cast<DWORD>(whole.size()), path);
    return static_cast<DWORD>(dbcs::CopyCut(buffer, size, whole.data(), IsAnsiLeadByte));
}

BOOL WINAPI CountedWrite(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR path)
{
    ++g_writes;
    return WritePrivateProfileStringA(section, key, value, path);
}

std::string Repeat(const std::string& unit, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// CP932 texts whose second bytes are 0x5C, the backslash.
constexpr const char* kSection = "\x83\x5C\x83\x74\x83\x67";       // ソフト
constexpr const char* kKey = "\x95\x5C\x8E\xA6\x96\xBC";           // 表示名
constexpr const char* kValue = "\x94\x5C\x97\xCD\x83\x5C\x95\x5C"; // 能力ソ表
constexpr const char* kDefault = "\x8A\xF9\x92\xE8";               // 既定

class IniFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_reads = 0;
        g_writes = 0;
        ASSERT_NE(GetFileAttributesA(Folder.Path.c_str()), INVALID_FILE_ATTRIBUTES);
    }

    std::string PathOf(const char* name) const { return Folder.Path + name; }

    ScratchFolder Folder;
};

TEST_F(IniFileTest, ReadDoublesTheBufferWhileTheValueMayHaveBeenCut)
{
    // A count of size - 2 or more may be a cut value: 254 bytes of 256 take a
    // second call, whichever way the platform cuts.
    const struct {
        std::string value;
        int calls;
    } cases[] = {
        { std::string(253, 'a'), 1 },
        { std::string(254, 'a'), 2 },
        { std::string(255, 'b'), 2 },
        { std::string(300, 'c'), 2 },
        { std::string(509, 'd'), 2 },
        { std::string(510, 'd'), 3 },
        { std::string(511, 'd'), 3 },
        { std::string(600, 'e'), 3 },
        { "x" + Repeat("\x95\x5C", 126), 1 }, // 253 bytes of 表
        { Repeat("\x95\x5C", 127), 2 },       // 254 bytes
        { "x" + Repeat("\x95\x5C", 127), 2 }, // 255 bytes
        { Repeat("\x95\x5C", 128), 2 },       // 256 bytes: cut inside the last character, or before it
        { "x" + Repeat("\x95\x5C", 128), 2 }, // 257 bytes
        { Repeat("\x95\x5C", 300), 3 },       // 600 bytes: 254 of 256, then 510 of 512
    };
    const struct {
        const char* name;
        SIniFile::ReadProfileProc read;
    } reads[] = {
        { "cut by the platform", &CountedRead },
        { "cut before a double-byte character", &CountedReadCutWhole },
    };
    const std::string path = PathOf("long.ini");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "key" + std::to_string(i);
        ASSERT_TRUE(WritePrivateProfileStringA("long", key.c_str(), cases[i].value.c_str(), path.c_str()));
        for (const auto& read : reads) {
            SCOPED_TRACE("case " + std::to_string(i) + ", " + std::to_string(cases[i].value.size()) + " bytes, "
                + read.name);
            SIniFile ini(path.c_str(), read.read, &CountedWrite);
            g_reads = 0;
            EXPECT_EQ(ini.ReadString("long", key.c_str(), "missing"), cases[i].value);
            EXPECT_EQ(g_reads, cases[i].calls);
        }
    }
}

TEST_F(IniFileTest, ReadKeepsThePointerUntilTheFileChanges)
{
    const std::string path = PathOf("change.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "first", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("s", "other", "stays", path.c_str()));
    SIniFile ini(path.c_str());

    const char* first = ini.ReadString("s", "k", "");
    EXPECT_STREQ(first, "first");
    const char* other = ini.ReadString("s", "other", "");
    EXPECT_STREQ(ini.ReadString("t", "k", "elsewhere"), "elsewhere");
    EXPECT_EQ(ini.ReadString("s", "k", ""), first);

    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "second", path.c_str()));
    EXPECT_STREQ(ini.ReadString("s", "k", ""), "second");
    // Only the changed key's entry is replaced.
    EXPECT_EQ(ini.ReadString("s", "other", ""), other);
    EXPECT_STREQ(other, "stays");
}

TEST_F(IniFileTest, ReadGivesACopyOfTheDefaultForWhatTheFileLacks)
{
    const std::string present = PathOf("present.ini");
    const std::string absent = PathOf("absent.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "value", present.c_str()));
    const struct {
        const char* name;
        const std::string& path;
        const char* section;
        const char* key;
    } cases[] = {
        { "missing file", absent, "s", "k" },
        { "missing section", present, "t", "k" },
        { "missing key", present, "s", "j" },
    };
    for (const auto& c : cases) {
        for (const char* defaultValue : { kDefault, static_cast<const char*>(nullptr) }) {
            SCOPED_TRACE(std::string(c.name) + (defaultValue ? ", default" : ", null default"));
            SIniFile ini(c.path.c_str());
            const char* value = ini.ReadString(c.section, c.key, defaultValue);
            EXPECT_STREQ(value, defaultValue ? defaultValue : "");
            EXPECT_NE(value, defaultValue);
        }
    }
}

TEST_F(IniFileTest, NullValueLeavesTheKeyEmptyInTheFile)
{
    const std::string path = PathOf("null.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "old", path.c_str()));
    SIniFile ini(path.c_str());

    EXPECT_STREQ(ini.WriteString("s", "k", nullptr, true), "");
    const std::string text = ReadFileBytes(path);
    EXPECT_NE(text.find("k=\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("old"), std::string::npos) << text;
    EXPECT_STREQ(SIniFile(path.c_str()).ReadString("s", "k", "absent"), "");

    EXPECT_STREQ(ini.WriteString("s", "cached", nullptr, false), "");
}

TEST_F(IniFileTest, WritingTheCachedValueKeepsItsPointer)
{
    const std::string path = PathOf("same.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "same", path.c_str()));
    SIniFile ini(path.c_str(), &CountedRead, &CountedWrite);

    const char* read = ini.ReadString("s", "k", "");
    EXPECT_EQ(ini.WriteString("s", "k", "same", true), read);
    EXPECT_EQ(ini.WriteString("s", "k", "same", false), read);
    EXPECT_EQ(g_writes, 1);

    // A write to the cache alone leaves the file as it was, and reads ask the file.
    EXPECT_STREQ(ini.WriteString("s", "k", "cache only", false), "cache only");
    EXPECT_EQ(g_writes, 1);
    EXPECT_STREQ(ini.ReadString("s", "k", ""), "same");
}

// The array blocks noted by the log that are not released.
std::size_t LiveBlocks(const AllocationLog& log)
{
    std::map<const void*, int> held;
    for (const AllocationLog::Block& block : log.Allocated())
        ++held[block.Address];
    for (const void* address : log.Released())
        --held[address];
    std::size_t live = 0;
    for (const auto& entry : held)
        live += entry.second > 0 ? 1 : 0;
    return live;
}

TEST_F(IniFileTest, AReplacedEntryIsFreedAtOnce)
{
    const std::string path = PathOf("replaced.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "on file", path.c_str()));
    std::size_t liveInUse = 0;
    AllocationLog log;
    {
        SIniFile ini(path.c_str());
        // Each write and each read replaces the entry the other left.
        for (int i = 0; i < 6; ++i) {
            ini.WriteString("s", "k", "in the cache", false);
            ini.ReadString("s", "k", "");
        }
        liveInUse = LiveBlocks(log);
    }
    log.Close();
    // The section's name, the key's name and one value.
    EXPECT_EQ(liveInUse, 3u);
    EXPECT_EQ(LiveBlocks(log), 0u);
}

TEST_F(IniFileTest, FailedFileWriteReturnsNullAndLeavesTheCache)
{
    // A file that another program holds open without sharing. (A read-only
    // file would not do: Wine lets root write it.)
    const std::string locked = PathOf("locked.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "on file", locked.c_str()));
    const std::string lockedText = ReadFileBytes(locked);
    // Closed on every way out, a failed assertion included.
    std::unique_ptr<void, decltype(&CloseHandle)> lock(
        CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr), &CloseHandle);
    ASSERT_NE(lock.get(), INVALID_HANDLE_VALUE);
    const std::string folder = PathOf("folder");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));

    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        { "missing folder", PathOf("absent\\settings.ini") },
        { "locked file", locked },
        { "path of a folder", folder },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SIniFile ini(c.path.c_str(), &CountedRead, &CountedWrite);
        const char* kept = ini.WriteString("s", "k", "kept", false);
        g_writes = 0;

        // Should the write succeed, `kept` would be gone: stop here.
        ASSERT_EQ(ini.WriteString("s", "k", "new", true), nullptr);
        EXPECT_EQ(ini.WriteString("t", "k", "new", true), nullptr);
        EXPECT_EQ(g_writes, 2);
        EXPECT_STREQ(kept, "kept");
        EXPECT_EQ(ini.WriteString("s", "k", "kept", false), kept);
    }
    lock.reset();
    EXPECT_EQ(ReadFileBytes(locked), lockedText);
}

// The longest path the field holds: the folder, a long name and ".ini".
std::string PathOfLength(const std::string& folder, std::size_t length)
{
    return folder + std::string(length - folder.size() - 4, 'p') + ".ini";
}

TEST_F(IniFileTest, PathOf259BytesIsUsed)
{
    const std::string path = PathOfLength(Folder.Path, 259);
    ASSERT_EQ(path.size(), 259u);
    WriteFileBytes(path, "[s]\r\nk=on file\r\n");
    SIniFile ini(path.c_str(), &CountedRead, &CountedWrite);

    EXPECT_STREQ(ini.ReadString("s", "k", kDefault), "on file");
    EXPECT_STREQ(ini.WriteString("s", "w", "written", true), "written");
    EXPECT_EQ(g_reads, 1);
    EXPECT_EQ(g_writes, 1);
    EXPECT_NE(ReadFileBytes(path).find("w=written"), std::string::npos);
}

TEST_F(IniFileTest, PathTheFieldCannotHoldLeavesTheStoreWithoutAFile)
{
    // Cut to 259 bytes, the long paths would name this file.
    const std::string fits = PathOfLength(Folder.Path, 259);
    const std::string text = "[s]\r\nk=on file\r\n";
    WriteFileBytes(fits, text);
    const std::string over = fits + "x";
    const std::string farOver = fits + std::string(41, 'x');

    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        { "260 bytes", over.c_str() },
        { "300 bytes", farOver.c_str() },
        { "empty", "" },
        { "null", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_reads = 0;
        g_writes = 0;
        SIniFile ini(c.path, &CountedRead, &CountedWrite);

        const char* value = ini.ReadString("s", "k", kDefault);
        EXPECT_STREQ(value, kDefault);
        EXPECT_NE(value, kDefault);
        EXPECT_EQ(ini.ReadString("s", "k", kDefault), value);
        EXPECT_STREQ(ini.ReadString("s", "n", nullptr), "");
        EXPECT_EQ(ini.WriteString("s", "k", "new", true), nullptr);
        EXPECT_EQ(ini.ReadString("s", "k", kDefault), value);
        const char* cached = ini.WriteString("s", "c", "cache only", false);
        EXPECT_STREQ(cached, "cache only");
        EXPECT_EQ(ini.WriteString("s", "c", "cache only", false), cached);
        EXPECT_EQ(g_reads, 0);
        EXPECT_EQ(g_writes, 0);
    }
    EXPECT_EQ(ReadFileBytes(fits), text);
}

TEST_F(IniFileTest, ClearEmptiesTheCacheAndTheStoreWorksOnAsNew)
{
    const std::string path = PathOf("clear.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "file", path.c_str()));
    SIniFile ini(path.c_str());
    ini.Clear();
    ini.Clear();

    EXPECT_STREQ(ini.ReadString("s", "k", ""), "file");
    ini.WriteString("s", "c", "cache only", false);
    ini.WriteString("t", "k", "elsewhere", false);
    ini.Clear();

    EXPECT_STREQ(ini.ReadString("s", "k", ""), "file");
    const char* cached = ini.WriteString("s", "c", "again", false);
    EXPECT_STREQ(cached, "again");
    EXPECT_EQ(ini.WriteString("s", "c", "again", false), cached);
    EXPECT_STREQ(ini.WriteString("t", "k", "written", true), "written");
    EXPECT_STREQ(SIniFile(path.c_str()).ReadString("t", "k", ""), "written");
}

TEST_F(IniFileTest, WhatTheFileFormCannotHoldIsAFailedWriteThatChangesNothing)
{
    const std::string path = PathOf("refused.ini");
    const std::string text = "[s]\r\nk=kept\r\nkeep=kept\r\n";
    const std::string chars32767(32767, 'a');
    const std::string chars40000(40000, 'b');
    const std::string chars65536(65536, 'c');
    const std::string sWithLongName = "s" + chars65536;
    const std::string quoted32762 = "\"" + std::string(32760, 'q') + "\"";
    const struct {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        { "value that would add a section", "s", "k", "first line\r\n[admin]\r\nenabled=1" },
        { "CR in the value", "s", "k", "a\rb" },
        { "LF in the value", "s", "k", "a\nb" },
        { "'=' in the key", "s", "a=b", "v" },
        { "CR in the key", "s", "a\rb", "v" },
        { "LF in the key", "s", "a\nb", "v" },
        // Its line would be read as a section's.
        { "key beginning with '['", "s", "[k", "v" },
        { "']' in the section", "a]b", "k", "v" },
        { "CR in the section", "a\rb", "k", "v" },
        { "LF in the section", "a\nb", "k", "v" },
        // The profile functions drop blanks around a key: each line would
        // still begin with '['.
        { "blank before '[' in the key", "s", " [admin]", "1" },
        { "tab before '[' in the key", "s", "\t[admin]", "1" },
        // Windows documents nothing of such a line; it may take it for a comment.
        { "key beginning with ';'", "s", ";k", "v" },
        { "blank before ';' in the key", "s", " ;k", "v" },
        // The conversion drops a lone lead byte: "k\x81" would be written over "k".
        { "lone lead byte ending the key", "s", "k\x81", "changed" },
        { "lone lead byte ending the section", "s\x81", "k", "changed" },
        { "lone lead byte ending the value", "s", "k", "v\x81" },
        { "lead byte before a byte that ends no character", "s", "k", "\x81\x0D" },
        // Past what the profile functions take of a name: Wine keeps its
        // length in 16 bits and writes to the section "s".
        { "section of 65537 characters", sWithLongName.c_str(), "keep", "changed" },
        { "section of 32767 characters", chars32767.c_str(), "k", "v" },
        { "key of 32767 characters", "s", chars32767.c_str(), "" },
        // A value in quotes goes to the file in one more pair, which must fit too.
        { "quoted value of 32762 characters", "s", "k", quoted32762.c_str() },
        // Past what the profile functions hold: they report success and write other bytes.
        { "value of 32767 characters", "s", "k", chars32767.c_str() },
        { "value of 40000 characters", "s", "k", chars40000.c_str() },
        { "value of 65536 characters", "s", "k", chars65536.c_str() },
    };
    for (const auto& c : cases) {
        for (bool toFile : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (toFile ? ", to the file" : ", to the cache"));
            WriteFileBytes(path, text);
            SIniFile ini(path.c_str(), &CountedRead, &CountedWrite);
            const char* kept = ini.ReadString("s", "k", "");
            g_writes = 0;
            {
                AllocationLog log;
                EXPECT_EQ(ini.WriteString(c.section, c.key, c.value, toFile), nullptr);
                log.Close();
                EXPECT_TRUE(log.Allocated().empty()) << "the cache took an entry";
            }
            EXPECT_EQ(g_writes, 0);
            EXPECT_EQ(ReadFileBytes(path), text);
            EXPECT_EQ(ini.WriteString("s", "k", "kept", false), kept);
            EXPECT_STREQ(SIniFile(path.c_str()).ReadString("s", "k", "absent"), "kept");
        }
    }
}

TEST_F(IniFileTest, OnlyBytesThatStandForThemselvesAreRefused)
{
    // In code page 932 the trail byte of ゾ is ']'. '=' may stand in a value,
    // '[' anywhere but at the start of a key.
    const std::string path = PathOf("accepted.ini");
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        { "\x83\x5D", "\x83\x5D", "\x83\x5D" },
        { "s", "k", "a=b" },
        { "[s", "k[", "[v]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(SIniFile(path.c_str()).WriteString(c.section, c.key, c.value, true), c.value);
        EXPECT_STREQ(SIniFile(path.c_str()).ReadString(c.section, c.key, "absent"), c.value);
    }
}

TEST_F(IniFileTest, WhatAWriteHandsOutIsWhatAReadOfTheFileGives)
{
    // The profile functions drop the blanks around a value, and around a key.
    const std::string path = PathOf("as-read.ini");
    const struct {
        const char* name;
        const char* key;
        const char* value;
        const char* handedOut;
        const char* readKey; // the key the file holds the value under
    } cases[] = {
        { "plain", "k", "v", "v", "k" },
        { "blanks around the value", "k", "  v  ", "v", "k" },
        { "tabs around the value", "k", "\tv w\t", "v w", "k" },
        { "blanks around a double-byte value", "k", " \x95\x5C ", "\x95\x5C", "k" },
        { "blanks alone", "k", "   ", "", "k" },
        { "quotes inside", "k", "a \"v\"", "a \"v\"", "k" },
        { "one quote", "k", "\"", "\"", "k" },
        { "quotes that do not match", "k", "\"v'", "\"v'", "k" },
        { "blanks after the value alone", "k", "v \t ", "v", "k" },
        { "blanks before the value alone", "k", " \tv", "v", "k" },
        { "^Z around the value", "k", "\x1Av w\x1A", "v w", "k" },
        { "VT around the value", "k", "\vv w\v", "v w", "k" },
        { "FF around the value", "k", "\fv w\f", "v w", "k" },
        { "VT and FF among blanks", "k", " \v\f v \f\v ", "v", "k" },
        { "blanks around the key", " b\t", "v", "v", "b" },
    };
    for (const auto& c : cases) {
        for (bool toFile : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (toFile ? ", to the file" : ", to the cache"));
            WriteFileBytes(path, "");
            SIniFile ini(path.c_str());
            // Written to the cache alone, the value is what the file would give
            // had it been written there.
            if (!toFile) {
                ASSERT_TRUE(WritePrivateProfileStringA("s", c.key, c.value, path.c_str()));
            }
            const char* handedOut = ini.WriteString("s", c.key, c.value, toFile);
            ASSERT_NE(handedOut, nullptr);
            EXPECT_STREQ(handedOut, c.handedOut);
            EXPECT_STREQ(SIniFile(path.c_str()).ReadString("s", c.readKey, "absent"), c.handedOut);
            EXPECT_STREQ(SIniFile(path.c_str()).ReadString("s", c.key, "absent"), c.handedOut);
        }
    }
}

TEST_F(IniFileTest, AValueInQuotesReadsBackAsGiven)
{
    // A read drops one pair of matching quotes: the store writes one more.
    const std::string path = PathOf("quoted.ini");
    const struct {
        const char* name;
        const char* value;
        const char* given; // what every read gives back
    } cases[] = {
        { "in double quotes", "\"v\"", "\"v\"" },
        { "in single quotes", "'v'", "'v'" },
        { "a quoted path with blanks", "\"C:\\Program Files\\a b\"", "\"C:\\Program Files\\a b\"" },
        { "blanks inside the quotes", "\" v \"", "\" v \"" },
        { "between blanks", "  \"v\"  ", "\"v\"" },
        { "two double quotes", "\"\"", "\"\"" },
        { "two single quotes", "''", "''" },
        { "in two pairs", "\"\"v\"\"", "\"\"v\"\"" },
        { "a double-byte value", "'\x95\x5C'", "'\x95\x5C'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, "");
        SIniFile ini(path.c_str(), &CountedRead, &CountedWrite);
        const char* handedOut = ini.WriteString("s", "k", c.value, true);
        ASSERT_NE(handedOut, nullptr);
        EXPECT_STREQ(handedOut, c.given);
        // Through the cache: the read finds the same text and keeps its pointer.
        EXPECT_EQ(ini.ReadString("s", "k", "absent"), handedOut);
        EXPECT_EQ(ini.WriteString("s", "k", c.value, false), handedOut);
        // Through a fresh store, and the platform's own read.
        EXPECT_STREQ(SIniFile(path.c_str()).ReadString("s", "k", "absent"), c.given);
        char buffer[64] = "";
        GetPrivateProfileStringA("s", "k", "absent", buffer, sizeof buffer, path.c_str());
        EXPECT_STREQ(buffer, c.given);
    }
}

TEST_F(IniFileTest, WhatAWriteHandsOutIsInTheCodesTheFileHolds)
{
    // The profile functions write through UTF-16: in code page 932 the
    // NEC-selected IBM extensions and the NEC row-13 duplicates come back as
    // the other code of the same character.
    ASSERT_EQ(GetACP(), 932u);
    const std::string path = PathOf("codes.ini");
    const struct {
        const char* name;
        const char* value;
        const char* held;
    } cases[] = {
        { "an NEC-selected IBM extension", "\xED\x40", "\xFA\x5C" },
        { "an NEC row-13 duplicate", "\x87\x90", "\x81\xE0" },
        { "between other characters", "a\xED\x40\x95\x5C\x87\x90z", "a\xFA\x5C\x95\x5C\x81\xE0z" },
        { "one that stays", "\xFA\x5C", "\xFA\x5C" },
        { "in quotes", "\"\xED\x40\"", "\"\xFA\x5C\"" },
    };
    for (const auto& c : cases) {
        for (bool toFile : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (toFile ? ", to the file" : ", to the cache"));
            WriteFileBytes(path, "");
            SIniFile ini(path.c_str());
            const char* handedOut = ini.WriteString("s", "k", c.value, toFile);
            ASSERT_NE(handedOut, nullptr);
            EXPECT_STREQ(handedOut, c.held);
            if (toFile) {
                EXPECT_EQ(ini.ReadString("s", "k", "absent"), handedOut);
                EXPECT_STREQ(SIniFile(path.c_str()).ReadString("s", "k", "absent"), c.held);
            }
        }
    }
}

TEST_F(IniFileTest, NamesOrADefaultTheProfileFunctionsCannotTakeGetTheDefaultUnasked)
{
    // Wine answers a section of 32767 characters with the list of sections,
    // a default of as many with garbage, and a key with a lone lead byte
    // with the value of the key without it.
    const std::string path = PathOf("names.ini");
    const std::string chars32766(32766, 'a');
    const std::string chars32767(32767, 'a');
    const std::string chars40000(40000, 'b');
    const std::string double32767 = Repeat("\x95\x5C", 32767);
    const struct {
        const char* name;
        const char* section;
        const char* key;
        const char* defaultValue;
        bool asked;
        const char* answer;
    } cases[] = {
        { "section of 32766 characters", chars32766.c_str(), "keep", "default", true, "default" },
        { "key of 32766 characters", "s", chars32766.c_str(), "default", true, "default" },
        { "default of 32766 characters", "s", "absent", chars32766.c_str(), true, chars32766.c_str() },
        { "section of 32767 characters", chars32767.c_str(), "keep", "default", false, "default" },
        { "section of 32767 double-byte characters", double32767.c_str(), "keep", "default", false, "default" },
        { "section of 40000 characters", chars40000.c_str(), "keep", "default", false, "default" },
        { "key of 32767 characters", "s", chars32767.c_str(), "default", false, "default" },
        { "default of 32767 characters", "s", "absent", chars32767.c_str(), false, chars32767.c_str() },
        { "default of 32767 for a key the file holds", "s", "keep", chars32767.c_str(), false, chars32767.c_str() },
        { "lone lead byte ending the key", "s", "keep\x81", "default", false, "default" },
        { "lone lead byte ending the section", "s\x81", "keep", "default", false, "default" },
        { "lone lead byte ending the default", "s", "absent", "d\x81", false, "d\x81" },
        { "a null default, a lone lead byte", "s\x81", "keep", nullptr, false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, "[s]\r\nkeep=kept\r\n");
        SIniFile ini(path.c_str(), &CountedRead, &CountedWrite);
        g_reads = 0;
        EXPECT_STREQ(ini.ReadString(c.section, c.key, c.defaultValue), c.answer);
        EXPECT_EQ(g_reads != 0, c.asked);
    }
}

TEST_F(IniFileTest, AValueIsHeldUpToTheProfileLimitCountedInCharacters)
{
    // The entry "k=value", its terminator and the section's fit in 32767
    // UTF-16 characters: one character of the key leaves 32763 for the value.
    // A double-byte character counts once, whatever its two bytes.
    const std::string path = PathOf("limit.ini");
    const struct {
        const char* name;
        std::string value;
        bool held;
    } cases[] = {
        { "32763 single-byte characters", std::string(32763, 'a'), true },
        { "32764 single-byte characters", std::string(32764, 'a'), false },
        { "20000 double-byte characters, 40000 bytes", Repeat("\x95\x5C", 20000), true },
        { "32763 double-byte characters", Repeat("\x95\x5C", 32763), true },
        { "32764 double-byte characters", Repeat("\x95\x5C", 32764), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, "[s]\r\nk=kept\r\n");
        SIniFile ini(path.c_str());
        const char* handedOut = ini.WriteString("s", "k", c.value.c_str(), true);
        const std::string read = SIniFile(path.c_str()).ReadString("s", "k", "absent");
        if (c.held) {
            ASSERT_NE(handedOut, nullptr);
            EXPECT_EQ(handedOut, c.value);
            EXPECT_EQ(read, c.value);
        } else {
            EXPECT_EQ(handedOut, nullptr);
            EXPECT_EQ(read, "kept");
        }
    }
}

TEST_F(IniFileTest, DoubleByteNamesAndValuesRoundTrip)
{
    const std::string written = PathOf("written.ini");
    EXPECT_STREQ(SIniFile(written.c_str()).WriteString(kSection, kKey, kValue, true), kValue);
    const std::string byHand = PathOf("by-hand.ini");
    WriteFileBytes(byHand, std::string("[") + kSection + "]\r\n" + kKey + "=" + kValue + "\r\n");

    for (const std::string& path : { written, byHand }) {
        SCOPED_TRACE(path);
        SIniFile ini(path.c_str());
        const char* value = ini.ReadString(kSection, kKey, "");
        EXPECT_STREQ(value, kValue);
        EXPECT_EQ(ini.ReadString(kSection, kKey, ""), value);
    }
}

} // namespace
