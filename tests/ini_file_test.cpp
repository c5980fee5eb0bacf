// SIniFile against real INI files in a scratch folder, through the platform's
// profile functions, counted where the number of calls matters.
#include "support/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

int g_reads;
int g_writes;

DWORD WINAPI CountedRead(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR path)
{
    ++g_reads;
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}

BOOL WINAPI CountedWrite(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR path)
{
    ++g_writes;
    return WritePrivateProfileStringA(section, key, value, path);
}

// A fresh folder in the temporary folder, removed with what it holds on every
// way out of the test.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char temp[MAX_PATH];
        char name[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The unique name comes as a file; the folder takes its place.
        GetTempFileNameA(temp, "ini", 0, name);
        DeleteFileA(name);
        CreateDirectoryA(name, nullptr);
        Path = std::string(name) + "\\";
    }

    ~ScratchFolder()
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((Path + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string entry = Path + found.cFileName;
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    SetFileAttributesA(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(entry.c_str());
                } else if (found.cFileName[0] != '.') {
                    RemoveDirectoryA(entry.c_str());
                }
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(Path.c_str());
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path; // with its trailing backslash
};

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Repeat(const std::string& unit, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// CP932 texts whose second bytes are 0x5C, the backslash.
constexpr const char* kSection = "\x83\x5C\x83\x74\x83\x67"; // ソフト
constexpr const char* kKey = "\x95\x5C\x8E\xA6\x96\xBC"; // 表示名
constexpr const char* kValue = "\x94\x5C\x97\xCD\x83\x5C\x95\x5C"; // 能力ソ表
constexpr const char* kDefault = "\x8A\xF9\x92\xE8"; // 既定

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

TEST_F(IniFileTest, ReadDoublesTheBufferWhileTheValueFillsIt)
{
    const struct {
        std::string value;
        int calls;
    } cases[] = {
        { std::string(254, 'a'), 1 },
        { std::string(255, 'b'), 2 },
        { std::string(300, 'c'), 2 },
        { std::string(511, 'd'), 3 },
        { std::string(600, 'e'), 3 },
        { Repeat("\x95\x5C", 127), 1 }, // 254 bytes of 表
        { "x" + Repeat("\x95\x5C", 127), 2 }, // 255 bytes
        { Repeat("\x95\x5C", 128), 2 }, // 256 bytes: the last character does not fit
        { Repeat("\x95\x5C", 300), 3 }, // 600 bytes
    };
    const std::string path = PathOf("long.ini");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i) + ", " + std::to_string(cases[i].value.size()) + " bytes");
        const std::string key = "key" + std::to_string(i);
        ASSERT_TRUE(WritePrivateProfileStringA("long", key.c_str(), cases[i].value.c_str(), path.c_str()));
        SIniFile ini(path.c_str(), &CountedRead, &CountedWrite);
        g_reads = 0;
        EXPECT_EQ(ini.ReadString("long", key.c_str(), "missing"), cases[i].value);
        EXPECT_EQ(g_reads, cases[i].calls);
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
