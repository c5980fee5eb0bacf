// BKC_OnPlugInInfo in a process that is a host, so that the plug-in is active:
// the real Orvane.dll, a build of it without its resource script, and copies
// of the real module in folders whose paths reach and pass 259 bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/exports.h"
#include "tests/common/ansi_text.h"
#include "tests/common/plugin_identity.h"
#include "tools/harness/loaded_plugin.h"
#include "tools/harness/plugin_export.h"
#include "tools/harness/plugin_paths.h"

namespace {

constexpr char kPattern = '\xA5';

struct InfoTexts {
    std::string Name;
    std::string Vendor;
    std::string Version;
    std::string Description;
};

InfoTexts OrvaneTexts()
{
    return { Ansi(identity::kProductName), identity::kCompanyName, identity::kVersion, Ansi(identity::kComments) };
}

// The value, its terminator, and the pattern untouched up to the field's end.
void ExpectField(const char* name, const char* field, std::size_t capacity, const std::string& expected)
{
    SCOPED_TRACE(name);
    ASSERT_LT(expected.size(), capacity);
    EXPECT_EQ(std::string(field, expected.size()), expected);
    EXPECT_EQ(field[expected.size()], '\0');
    for (std::size_t i = expected.size() + 1; i < capacity; ++i)
        ASSERT_EQ(field[i], kPattern) << "byte " << i << " past the terminator was written";
}

// One BKC_OnPlugInInfo call on a record filled with the pattern and followed by more of it.
void ExpectInfo(const LoadedPlugin& plugin, const InfoTexts& expected)
{
    auto onPlugInInfo = PLUGIN_EXPORT(plugin, BKC_OnPlugInInfo);
    ASSERT_NE(onPlugInInfo, nullptr);
    struct {
        PlugInInfoRecord Info;
        char After[64];
    } record;
    std::memset(&record, kPattern, sizeof record);

    EXPECT_EQ(onPlugInInfo(&record.Info), 0);

    const PlugInInfoRecord& info = record.Info;
    ExpectField("Name", info.Name, sizeof info.Name, expected.Name);
    ExpectField("Vendor", info.Vendor, sizeof info.Vendor, expected.Vendor);
    ExpectField("Version", info.Version, sizeof info.Version, expected.Version);
    ExpectField("Description", info.Description, sizeof info.Description, expected.Description);
    for (char byte : record.After)
        ASSERT_EQ(byte, kPattern) << "written past the record";
}

// The first call reads the version resource, whether it comes before
// BKC_OnStart or after it; every later call gives the same bytes.
TEST(PlugInInfo, ReportsTheVersionResourceOnEveryCallBeforeAndAfterStart)
{
    ASSERT_EQ(OrvaneTexts().Description.size(), 70u);
    for (bool startFirst : { false, true }) {
        SCOPED_TRACE(startFirst ? "BKC_OnStart first" : "BKC_OnPlugInInfo first");
        LoadedPlugin plugin(PluginPath());
        ASSERT_TRUE(plugin.Loaded()) << GetLastError();
        auto start = PLUGIN_EXPORT(plugin, BKC_OnStart);
        if (startFirst) {
            EXPECT_EQ(start(), 0);
        }
        for (int call = 0; call < 3; ++call) {
            SCOPED_TRACE(call);
            ExpectInfo(plugin, OrvaneTexts());
        }
        EXPECT_EQ(start(), 0);
        ExpectInfo(plugin, OrvaneTexts());
    }
}

TEST(PlugInInfo, ModuleWithoutResourcesGivesFourEmptyFields)
{
    LoadedPlugin plugin(ProgramFolder() + "bare\\Orvane.dll");
    ASSERT_TRUE(plugin.Loaded()) << GetLastError();
    ExpectInfo(plugin, {});
}

TEST(PlugInInfo, LongValuesAreCutToTheFieldsWithoutSplittingACharacter)
{
    LoadedPlugin plugin(ProgramFolder() + "long\\Orvane.dll");
    ASSERT_TRUE(plugin.Loaded()) << GetLastError();
    // ア and ソ take two bytes each; 79 and 255 bytes would end inside one.
    std::string name;
    for (int i = 0; i < 39; ++i)
        name += Ansi("ア");
    std::string description;
    for (int i = 0; i < 127; ++i)
        description += Ansi("ソ");
    // Each field is cut at its own room: the vendor's 100 bytes would fit the description's.
    ExpectInfo(plugin, { name, std::string(79, 'v'), std::string(79, '9'), description });
}

// Folders and files made for one case, removed when it ends; every call goes
// through the "\\?\" form, which has no length limit.
class ScratchTree {
public:
    ScratchTree() = default;
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;
    ~ScratchTree()
    {
        for (auto file = Files.rbegin(); file != Files.rend(); ++file)
            DeleteFileW(Unlimited(*file).c_str());
        for (auto folder = Folders.rbegin(); folder != Folders.rend(); ++folder)
            RemoveDirectoryW(Unlimited(*folder).c_str());
    }

    bool AddFolder(const std::wstring& path)
    {
        if (!CreateDirectoryW(Unlimited(path).c_str(), nullptr))
            return false;
        Folders.push_back(path);
        return true;
    }

    bool CopyIn(const std::wstring& from, const std::wstring& to)
    {
        if (!CopyFileW(Unlimited(from).c_str(), Unlimited(to).c_str(), TRUE))
            return false;
        Files.push_back(to);
        return true;
    }

private:
    static std::wstring Unlimited(const std::wstring& path) { return L"\\\\?\\" + path; }

    std::vector<std::wstring> Folders;
    std::vector<std::wstring> Files;
};

// The temporary folder, where the long paths below are built. Their byte
// counts take its characters for single bytes, and leave room for 100 bytes.
void ShortAsciiTempFolder(std::wstring& folder)
{
    char temp[MAX_PATH];
    DWORD tempLength = GetTempPathA(MAX_PATH, temp);
    ASSERT_GT(tempLength, 0u);
    ASSERT_LT(tempLength, 100u);
    for (DWORD i = 0; i < tempLength; ++i)
        ASSERT_GT(temp[i], 0) << "the byte counts below assume an ASCII temporary folder";
    folder = WideFromAnsi(temp);
}

TEST(PlugInInfo, LongModulePathsNeverReadAnotherFile)
{
    std::wstring temp;
    ASSERT_NO_FATAL_FAILURE(ShortAsciiTempFolder(temp));

    const std::wstring fileName = L"Orvane.dll";
    const std::wstring plugin = WideFromAnsi(PluginPath());
    const std::wstring decoy = WideFromAnsi(ProgramFolder() + "version-japanese.dll");

    // 259 bytes is the most that GetModuleFileNameA can hand over whole.
    for (std::size_t length : { 258, 259, 260, 261, 300 }) {
        SCOPED_TRACE(length);
        ScratchTree tree;
        std::wstring folder = temp + L"orvane-long-" + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(length);
        ASSERT_TRUE(tree.AddFolder(folder)) << GetLastError();
        // Nested folders of at most 100 bytes each bring the path to its length.
        std::size_t rest = length - folder.size() - 1 - fileName.size();
        while (rest > 0) {
            std::size_t step = rest > 150 ? 100 : rest;
            folder += L"\\" + std::wstring(step - 1, L'd');
            rest -= step;
            ASSERT_TRUE(tree.AddFolder(folder)) << GetLastError();
        }
        const std::wstring modulePath = folder + L"\\" + fileName;
        ASSERT_EQ(modulePath.size(), length);
        ASSERT_TRUE(tree.CopyIn(plugin, modulePath)) << GetLastError();
        // Where a cut path would end inside the file name, it names a module
        // with another version resource.
        const std::wstring cut = modulePath.substr(0, MAX_PATH - 1);
        if (length >= MAX_PATH && cut.size() > folder.size() + 1) {
            ASSERT_TRUE(tree.CopyIn(decoy, cut)) << GetLastError();
        }

        LoadedPlugin loaded(modulePath);
        ASSERT_TRUE(loaded.Loaded()) << GetLastError();
        wchar_t loadedFrom[1024];
        ASSERT_EQ(GetModuleFileNameW(loaded.Handle(), loadedFrom, 1024), length);
        ExpectInfo(loaded, length < MAX_PATH ? OrvaneTexts() : InfoTexts {});
    }
}

TEST(PlugInInfo, ADoubleByteModulePathThatTheAnsiCallCutsIsNeverTaken)
{
    std::wstring temp;
    ASSERT_NO_FATAL_FAILURE(ShortAsciiTempFolder(temp));

    // 287 bytes in code page 932 but under 260 UTF-16 characters, with a
    // double-byte character across the 260th byte: the ANSI call may then cut
    // before it and count 259. The cut path names a file with another version
    // resource. ア is 0x83 0x41; the file name holds 255 bytes of UTF-8 at most.
    constexpr std::size_t kAnsiLength = 287;
    const wchar_t kDoubleByte = L'\u30A2';
    std::wstring top = temp + L"orvane-dbcs-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring stem = L"\\Orvane-";
    constexpr std::size_t kFolderCharacters = 50;
    // Bytes before the file name's first double-byte character; odd, so that
    // one of them starts at byte 259.
    std::size_t before = top.size() + 1 + 2 * kFolderCharacters + stem.size();
    if (before % 2 == 0) {
        top += L"x";
        ++before;
    }
    const std::wstring folder = top + L"\\" + std::wstring(kFolderCharacters, kDoubleByte);
    const std::wstring name = stem + std::wstring((kAnsiLength - before - 4) / 2, kDoubleByte) + L".dll";
    const std::wstring modulePath = folder + name;
    ASSERT_LT(modulePath.size(), std::size_t { MAX_PATH });
    char ansi[1024];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, modulePath.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr),
        static_cast<int>(kAnsiLength + 1));
    ASSERT_EQ(ansi[MAX_PATH - 1], '\x83') << "no lead byte at the 260th byte";
    const std::wstring cut = folder + stem + std::wstring((MAX_PATH - 1 - before) / 2, kDoubleByte);

    ScratchTree tree;
    ASSERT_TRUE(tree.AddFolder(top)) << GetLastError();
    ASSERT_TRUE(tree.AddFolder(folder)) << GetLastError();
    ASSERT_TRUE(tree.CopyIn(WideFromAnsi(PluginPath()), modulePath)) << GetLastError();
    ASSERT_TRUE(tree.CopyIn(WideFromAnsi(ProgramFolder() + "version-japanese.dll"), cut)) << GetLastError();

    LoadedPlugin loaded(modulePath);
    ASSERT_TRUE(loaded.Loaded()) << GetLastError();
    char asked[MAX_PATH];
    SCOPED_TRACE(testing::Message() << "GetModuleFileNameA with 260 bytes counts "
                                    << GetModuleFileNameA(loaded.Handle(), asked, MAX_PATH));
    ExpectInfo(loaded, {});
}

// Folder names that the ANSI code page gives only inexactly: 한글 has no
// characters in code page 932 (the ANSI call gives "??"), and é has none
// either, but the conversion may give it as its best fit e, the name of a
// folder beside it that holds a module with another version resource. Either
// way the record is the loaded file's or four empty fields, never another's.
TEST(PlugInInfo, AFolderNameWithoutAnExactAnsiFormNeverReadsAnotherFile)
{
    std::wstring temp;
    ASSERT_NO_FATAL_FAILURE(ShortAsciiTempFolder(temp));
    const std::wstring top = temp + L"orvane-names-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring decoy = WideFromAnsi(ProgramFolder() + "version-japanese.dll");
    struct Case {
        const wchar_t* Folder;
        const wchar_t* BestFit; // a folder of that name beside it, or null
    };
    for (const Case& c : { Case { L"\uD55C\uAE00", nullptr }, Case { L"caf\u00E9", L"cafe" } }) {
        ScratchTree tree;
        ASSERT_TRUE(tree.AddFolder(top)) << GetLastError();
        const std::wstring folder = top + L"\\" + c.Folder;
        ASSERT_TRUE(tree.AddFolder(folder)) << GetLastError();
        ASSERT_TRUE(tree.CopyIn(WideFromAnsi(PluginPath()), folder + L"\\Orvane.dll")) << GetLastError();
        if (c.BestFit) {
            const std::wstring other = top + L"\\" + c.BestFit;
            ASSERT_TRUE(tree.AddFolder(other)) << GetLastError();
            ASSERT_TRUE(tree.CopyIn(decoy, other + L"\\Orvane.dll")) << GetLastError();
        }
        // The folder's ANSI form, as an ANSI call gives it.
        char ansi[MAX_PATH] = "";
        WideCharToMultiByte(CP_ACP, 0, c.Folder, -1, ansi, sizeof ansi, nullptr, nullptr);
        SCOPED_TRACE(testing::Message() << "a folder whose ANSI form is " << ansi);

        LoadedPlugin loaded(folder + L"\\Orvane.dll");
        ASSERT_TRUE(loaded.Loaded()) << GetLastError();
        ExpectInfo(loaded, {});
    }
}

} // namespace
