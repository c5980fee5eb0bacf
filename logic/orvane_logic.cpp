#include "logic/orvane_logic.h"

#include "frame/host_api_table.h"
#include "logic/portable/receipt_text.h"
#include "support/ansi_code_page.h"
#include "support/portable/dbcs_text.h"

namespace {

// The module's own file, or empty when its path does not fit: a cut path
// names another file. Whether it was cut shows only in where the text ends
// in a room far larger than the path: the count may say 259 for a cut one.
void GetModulePath(HINSTANCE instance, char (&path)[paths::kPathCapacity])
{
    char room[paths::kModulePathQueryCapacity];
    // A failed call need write nothing.
    room[0] = '\0';
    GetModuleFileNameA(instance, room, sizeof room);
    paths::TakeWholeModulePath(room, path);
}

} // namespace

OrvaneLogic::OrvaneLogic(HINSTANCE instance)
    : OrvaneLogic(instance, &VerQueryValueA)
{
}

OrvaneLogic::OrvaneLogic(HINSTANCE instance, SVersion::QueryValueProc queryVersionValue)
    : SPluginLogic(instance)
    , MainWindow(nullptr)
    , QueryVersionValue(queryVersionValue)
{
    GetModulePath(instance, ModulePath);
    // Empty when the module path is empty or the settings path does not fit.
    char settingsPath[paths::kPathCapacity];
    paths::SettingsPathFor(ModulePath, IsAnsiLeadByte, settingsPath);

    Settings = std::make_unique<SIniFile>(settingsPath);
}

const SVersion* OrvaneLogic::VersionResource() noexcept
{
    if (!Version) {
        try {
            Version = std::make_unique<SVersion>(ModulePath, QueryVersionValue);
        } catch (...) {
            // Out of memory: nothing is kept, and the next call tries again.
        }
    }
    return Version.get();
}

int OrvaneLogic::OnPlugInInfo(PlugInInfoRecord* info)
{
    // Without a reader the record stays as a module without logic leaves it.
    const SVersion* version = VersionResource();
    if (!version)
        return 0;
    dbcs::CopyCut(info->Name, kInfoFieldCapacity, version->ProductName(), IsAnsiLeadByte);
    dbcs::CopyCut(info->Vendor, kInfoFieldCapacity, version->CompanyName(), IsAnsiLeadByte);
    dbcs::CopyCut(info->Version, kInfoFieldCapacity, version->ProductVersion(), IsAnsiLeadByte);
    dbcs::CopyCut(info->Description, kInfoDescriptionCapacity, version->Comments(), IsAnsiLeadByte);
    return 0;
}

int OrvaneLogic::OnStart()
{
    HWND tree = nullptr;
    HWND list = nullptr;
    HWND view = nullptr;
    HostApi->BKA_GetWindowHandles(&MainWindow, &tree, &list, &view);
    return 0;
}

int OrvaneLogic::OnSend(char* text)
{
    receipt::RemoveEmptySenderLine(text);
    return 0;
}

std::unique_ptr<SPluginLogic> CreatePluginLogic(HINSTANCE instance)
{
    return std::make_unique<OrvaneLogic>(instance);
}
