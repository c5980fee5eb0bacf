#include "frame/host_api_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "frame/proc_address.h"

HostApiTable g_hostApi;

namespace {

template <auto Field>
void Store(HostApiTable& table, FARPROC address)
{
    using Proc = std::remove_reference_t<decltype(table.*Field)>;
    table.*Field = ProcAddressAs<Proc>(address);
}

enum class EntryNeed : std::uint8_t {
    Required,
    Optional,
    Versioned
};

struct EntryPoint {
    const char* Name;
    EntryNeed Need;
    std::uint8_t Lookup;
    void (*StoreIn)(HostApiTable&, FARPROC);
};

// In field order, as the list has them.
constexpr EntryPoint kFieldOrder[] = {
#define HOST_ENTRY_POINT(name, type, need, lookup) { #name, EntryNeed::need, lookup, &Store<&HostApiTable::name> },
#include "frame/host_api_entries.inc"
#undef HOST_ENTRY_POINT
};
constexpr std::size_t kEntryCount = std::size(kFieldOrder);

// Lookup order: the required entry points in field order, then the others by
// their lookup number, ties in field order.
constexpr std::array<EntryPoint, kEntryCount> LookupOrder()
{
    std::array<EntryPoint, kEntryCount> order {};
    std::size_t next = 0;
    for (int lookup = 0; lookup <= static_cast<int>(kEntryCount); ++lookup) {
        for (const EntryPoint& entry : kFieldOrder) {
            if (entry.Lookup == lookup)
                order[next++] = entry;
        }
    }
    return order;
}
constexpr std::array<EntryPoint, kEntryCount> kEntryPoints = LookupOrder();
static_assert(kEntryPoints.back().Name, "frame/host_api_entries.inc: a lookup number beyond the count of entry points");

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
        if (!address && entry.Need == EntryNeed::Required) {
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
