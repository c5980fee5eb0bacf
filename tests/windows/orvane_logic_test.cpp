// OrvaneLogic in a process that is no host: its start-up step against a
// stand-in for the host's entry point, and its identity and settings file
// from a copy of the real Orvane.dll in a folder of its own.
#include "logic/orvane_logic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "frame/host_api_table.h"
#include "tests/common/ansi_text.h"
#include "tests/common/file_bytes.h"
#include "tests/common/plugin_identity.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/version_queries.h"
#include "tools/harness/loaded_plugin.h"
#include "tools/harness/plugin_paths.h"

namespace {

HWND g_reported;

int WINAPI ReportWindows(HWND* main, HWND* tree, HWND* list, HWND* view)
{
    *main = g_reported;
    *tree = *list = *view = reinterpret_cast<HWND>(0x99);
    return 12345;
}

TEST(OrvaneLogicStart, KeepsTheMainWindowTheHostReportedLast)
{
    g_hostApi.BKA_GetWindowHandles = &ReportWindows;
    OrvaneLogic logic(GetModuleHandleA(nullptr));
    EXPECT_EQ(logic.HostMainWindow(), nullptr);

    g_reported = reinterpret_cast<HWND>(0x1010);
    EXPECT_EQ(logic.OnStart(), 0);
    EXPECT_EQ(logic.HostMainWindow(), reinterpret_cast<HWND>(0x1010));

    g_reported = reinterpret_cast<HWND>(0x2020);
    EXPECT_EQ(logic.OnStart(), 0);
    EXPECT_EQ(logic.HostMainWindow(), reinterpret_cast<HWND>(0x2020));
}

// Orvane.dll copied into a scratch folder and loaded there (inert: this
// process is no host), with Orvane.ini beside it.
class OrvaneModuleFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyFileA(PluginPath().c_str(), (Folder.Path + "Orvane.dll").c_str(), TRUE)) << GetLastError();
        WriteFileBytes(Folder.Path + "Orvane.ini", "[Orvane]\r\nWhere=beside the module\r\n");
        Plugin = std::make_unique<LoadedPlugin>(Folder.Path + "Orvane.dll");
        ASSERT_TRUE(Plugin->Loaded()) << GetLastError();
    }

    ScratchFolder Folder;
    std::unique_ptr<LoadedPlugin> Plugin; // unloaded before the folder goes
};

TEST_F(OrvaneModuleFiles, SettingsStoreIsTheIniFileBesideTheModule)
{
    OrvaneLogic logic(Plugin->Handle());
    EXPECT_STREQ(logic.SettingsStore().ReadString("Orvane", "Where", "nowhere"), "beside the module");
}

TEST_F(OrvaneModuleFiles, PlugInInfoIsWholeWhateverLengthTheQueryReports)
{
    const std::string name = Ansi(identity::kProductName);
    const std::string description = Ansi(identity::kComments);
    for (const version_queries::Answer& answer : version_queries::kAnswers) {
        SCOPED_TRACE(answer.Name);
        OrvaneLogic logic(Plugin->Handle(), answer.Query);
        PlugInInfoRecord info;
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(logic.OnPlugInInfo(&info), 0);
        EXPECT_EQ(std::string(info.Name), name);
        EXPECT_STREQ(info.Vendor, identity::kCompanyName);
        EXPECT_STREQ(info.Version, identity::kVersion);
        EXPECT_EQ(std::string(info.Description), description);
    }
}

// A folder of the scratch folder with the files that a test puts in it, all
// removed on the way out: the scratch folder removes only its own files.
struct OwnFolder {
    explicit OwnFolder(std::wstring path)
        : Path(std::move(path))
        , Made(CreateDirectoryW(Path.c_str(), nullptr) != FALSE)
    {
    }
    ~OwnFolder()
    {
        for (const wchar_t* name : { L"Orvane.dll", L"Orvane.ini" })
            DeleteFileW((Path + L"\\" + name).c_str());
        RemoveDirectoryW(Path.c_str());
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    std::wstring Path;
    bool Made;
};

// Orvane.dll in a folder named with 'é', which code page 932 lacks and which
// the ANSI conversion may give as its best fit 'e': beside it, a folder of
// that fitted name holds an Orvane.ini. The store has no file rather than
// that one: it reads the caller's default and writes nothing there.
TEST(OrvaneLogicSettings, AModulePathWithoutAnExactAnsiFormGivesAStoreOnNoFile)
{
    ScratchFolder scratch;
    wchar_t top[MAX_PATH];
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, scratch.Path.c_str(), -1, top, MAX_PATH), 0);
    const OwnFolder loaded(std::wstring(top) + L"caf\u00E9"), other(std::wstring(top) + L"cafe");
    ASSERT_TRUE(loaded.Made && other.Made) << GetLastError();
    const std::string otherIni = scratch.Path + "cafe\\Orvane.ini";
    const std::string otherSettings = "[Orvane]\r\nWhere=in the other folder\r\n";
    WriteFileBytes(otherIni, otherSettings);
    ASSERT_TRUE(CopyFileW(WideFromAnsi(PluginPath()).c_str(), (loaded.Path + L"\\Orvane.dll").c_str(), TRUE)) << GetLastError();
    const LoadedPlugin plugin(loaded.Path + L"\\Orvane.dll");
    ASSERT_TRUE(plugin.Loaded()) << GetLastError();

    OrvaneLogic logic(plugin.Handle());
    EXPECT_STREQ(logic.SettingsStore().ReadString("Orvane", "Where", "nowhere"), "nowhere");
    EXPECT_EQ(logic.SettingsStore().WriteString("Orvane", "Written", "here", true), nullptr);
    EXPECT_EQ(ReadFileBytes(otherIni), otherSettings);
}

} // namespace
