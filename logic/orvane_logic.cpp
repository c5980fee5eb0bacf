#include "logic/orvane_logic.h"

#include <cwchar>
#include <new>
#include <utility>

#include "frame/host_api_table.h"
#include "logic/portable/receipt_text.h"
#include "support/ansi_code_page.h"
#include "support/portable/dbcs_text.h"

namespace {

// The module's own file, or empty when its path does not fit or the ANSI code
// page cannot give it exactly: the ANSI call replaces a character outside the
// code page by '?' and another by its best fit ('é' by 'e'), and either names
// another file. The path is asked for in UTF-16 and converted without best
// fit; a conversion that does not give back the same characters is refused,
// and so is an ANSI form of more than 259 bytes.
void GetModulePath(HINSTANCE instance, char (&path)[paths::kPathCapacity])
{
    wchar_t wide[paths::kModulePathQueryCapacity] = {};
    char room[paths::kModulePathQueryCapacity];
    room[0] = '\0';
    const DWORD length = GetModuleFileNameW(instance, wide, paths::kModulePathQueryCapacity);
    if (length > 0 && length < paths::kModulePathQueryCapacity) {
        // A UTF-8 code page takes neither the flag nor the used-default answer.
        const bool utf8 = GetACP() == CP_UTF8;
        BOOL usedDefault = FALSE;
        const int bytes = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(length),
            room, sizeof room - 1, nullptr, utf8 ? nullptr : &usedDefault);
        wchar_t back[paths::kModulePathQueryCapacity];
        const bool same = bytes > 0 && !usedDefault
            && MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, room, bytes, back, paths::kModulePathQueryCapacity)
                == static_cast<int>(length)
            && std::wmemcmp(back, wide, length) == 0;
        room[same ? bytes : 0] = '\0';
    }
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

    Settings.reset(new (std::nothrow) SIniFile(settingsPath));
}

const SVersion* OrvaneLogic::VersionResource() noexcept
{
    AcquireSRWLockExclusive(&VersionLock);
    if (!Version) {
        std::unique_ptr<SVersion> made(new (std::nothrow) SVersion(ModulePath, QueryVersionValue));
        // A reader that ran out of memory on the way holds a half-read identity.
        if (made && made->Complete())
            Version = std::move(made);
    }
    // Once made, the reader changes no more until the logic goes.
    const SVersion* version = Version.get();
    ReleaseSRWLockExclusive(&VersionLock);
    return version;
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
    std::unique_ptr<OrvaneLogic> logic(new (std::nothrow) OrvaneLogic(instance));
    if (!logic || !logic->Complete())
        return nullptr;
    return logic;
}
