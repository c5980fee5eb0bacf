// The host's API for plug-ins: the BKA_ entry points exported by the host's
// executable, bound once when the module is loaded.
#pragma once

#include "frame/host.h"

struct HostApiTable {
    // Field order is fixed; the names are the host's: a field for each line of
    // the list, in its order.
#define HOST_ENTRY_POINT(name, type, need, lookup) type name;
#include "frame/host_api_entries.inc"
#undef HOST_ENTRY_POINT

    // The host's executable module; null while the table is unbound.
    HMODULE HostModule;

    // Looks the entry points up in the process's executable and applies the
    // version rule. Returns 1 when the host is usable, 0 when it is not.
    // Once bound, returns 1 at once without asking the host again.
    int Bind();
};

// The module's one table, zero until the first binding.
extern HostApiTable g_hostApi;
