#include "frame/host_api_table.h"

#include <type_traits>

HostApiTable g_hostApi;

namespace {

// FARPROC goes through void (*)(void) so that -Wcast-function-type stays on.
template <typename Proc>
Proc HostCast(FARPROC address)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)(void)>(address));
}

template <auto Field>
void Store(HostApiTable& table, FARPROC address)
{
    using Proc = std::remove_reference_t<decltype(table.*Field)>;
    table.*Field = HostCast<Proc>(address);
}

struct EntryPoint {
    const char* Name;
    bool Required;
    void (*StoreIn)(HostApiTable&, FARPROC);
};

#define REQUIRED_ENTRY(name) { #name, true, &Store<&HostApiTable::name> }
#define OPTIONAL_ENTRY(name) { #name, false, &Store<&HostApiTable::name> }

// Lookup order: the required entry points in field order, then the optional ones.
constexpr EntryPoint kEntryPoints[] = {
    REQUIRED_ENTRY(BKA_GetVersion),
    REQUIRED_ENTRY(BKA_Command),
    REQUIRED_ENTRY(BKA_GetWindowHandles),
    REQUIRED_ENTRY(BKA_RegisterCommand),
    REQUIRED_ENTRY(BKA_RegisterUICallback),
    REQUIRED_ENTRY(BKA_GetDataFolder),
    REQUIRED_ENTRY(BKA_GetTempFolder),
    REQUIRED_ENTRY(BKA_GetTempFileName),
    REQUIRED_ENTRY(BKA_GetCurrentMailBox),
    REQUIRED_ENTRY(BKA_SetCurrentMailBox),
    REQUIRED_ENTRY(BKA_GetCurrentFolder),
    REQUIRED_ENTRY(BKA_SetCurrentFolder),
    REQUIRED_ENTRY(BKA_GetFolderDisplayName),
    REQUIRED_ENTRY(BKA_SetMessageText),
    REQUIRED_ENTRY(BKA_GetCurrentMail),
    REQUIRED_ENTRY(BKA_SetCurrentMail),
    REQUIRED_ENTRY(BKA_GetNextMail),
    REQUIRED_ENTRY(BKA_SetSel),
    REQUIRED_ENTRY(BKA_AppendMessage),
    REQUIRED_ENTRY(BKA_MoveSelectedMessages),
    REQUIRED_ENTRY(BKA_GetStatus),
    REQUIRED_ENTRY(BKA_ComposeMail),
    REQUIRED_ENTRY(BKA_GetCharSet),
    REQUIRED_ENTRY(BKA_GetSource),
    REQUIRED_ENTRY(BKA_SetSource),
    REQUIRED_ENTRY(BKA_GetHeader),
    REQUIRED_ENTRY(BKA_GetText),
    REQUIRED_ENTRY(BKA_SetText),
    REQUIRED_ENTRY(BKA_GetSpecifiedHeader),
    REQUIRED_ENTRY(BKA_SetSpecifiedHeader),
    REQUIRED_ENTRY(BKA_CompGetCharSet),
    REQUIRED_ENTRY(BKA_CompGetSource),
    REQUIRED_ENTRY(BKA_CompSetSource),
    REQUIRED_ENTRY(BKA_CompGetHeader),
    REQUIRED_ENTRY(BKA_CompGetSpecifiedHeader),
    REQUIRED_ENTRY(BKA_CompSetSpecifiedHeader),
    REQUIRED_ENTRY(BKA_CompGetText),
    REQUIRED_ENTRY(BKA_CompSetText),
    REQUIRED_ENTRY(BKA_CompAttachFile),
    REQUIRED_ENTRY(BKA_Alloc),
    REQUIRED_ENTRY(BKA_ReAlloc),
    REQUIRED_ENTRY(BKA_Free),
    REQUIRED_ENTRY(BKA_ISO_2022_JP),
    REQUIRED_ENTRY(BKA_ISO_2022_KR),
    REQUIRED_ENTRY(BKA_HZ_GB2312),
    REQUIRED_ENTRY(BKA_ISO_8859_2),
    REQUIRED_ENTRY(BKA_EUC_JP),
    REQUIRED_ENTRY(BKA_UTF_7),
    REQUIRED_ENTRY(BKA_UTF_8),
    REQUIRED_ENTRY(BKA_B64Convert),
    REQUIRED_ENTRY(BKA_QPConvert),
    REQUIRED_ENTRY(BKA_MIMEHeader),
    REQUIRED_ENTRY(BKA_SerializeRcpts),
    REQUIRED_ENTRY(BKA_Connect),
    OPTIONAL_ENTRY(BKA_SetStatus),
    OPTIONAL_ENTRY(BKA_NextUnread),
    OPTIONAL_ENTRY(BKA_ProcessMail),
    OPTIONAL_ENTRY(BKA_GetSize),
    OPTIONAL_ENTRY(BKA_MoveMessages),
};

#undef REQUIRED_ENTRY
#undef OPTIONAL_ENTRY

// Hosts from this version on, or with a longer version text, must export BKA_SetStatus.
constexpr char kSetStatusVersion[] = "2.00.06";
constexpr int kSetStatusVersionLength = sizeof kSetStatusVersion - 1;

} // namespace

int HostApiTable::Bind()
{
    if (HostModule)
        return 1;

    HostModule = GetModuleHandleA(nullptr);
    if (!HostModule)
        return 0;

    for (const EntryPoint& entry : kEntryPoints) {
        FARPROC address = GetProcAddress(HostModule, entry.Name);
        entry.StoreIn(*this, address);
        if (!address && entry.Required) {
            HostModule = nullptr;
            return 0;
        }
    }

    // A null text breaks the host's contract; it counts as an empty one, since
    // lstrcmpA documents nothing for null.
    LPCSTR version = BKA_GetVersion();
    if (!version)
        version = "";
    // cppcheck-suppress lstrlenACalled ; the platform's count of the text's bytes, as the version rule is stated
    if (lstrlenA(version) <= kSetStatusVersionLength && lstrcmpA(version, kSetStatusVersion) < 0)
        return 1;
    if (BKA_SetStatus)
        return 1;

    HostModule = nullptr;
    return 0;
}
