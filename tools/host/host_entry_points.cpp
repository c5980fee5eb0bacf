// The host's BKA_ entry points. Which of them a host program exports is decided
// by its module-definition file, so that one source yields hosts that lack chosen ones.
#include "tools/host/host_entry_points.h"

#include <string>

namespace {

// NOLINTNEXTLINE(cert-err58-cpp): seven characters stay in the string's own buffer; nothing is allocated
std::string g_version = host::kDefaultVersionText;
int g_versionCalls;
int g_windowHandleCalls;
HWND g_windows[4];

void MakeWindows()
{
    if (g_windows[0])
        return;
    g_windows[0] = CreateWindowExA(0, "STATIC", "Orvane host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
        nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    for (int i = 1; i < 4; ++i)
        g_windows[i] = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, g_windows[0], nullptr,
            GetModuleHandleA(nullptr), nullptr);
}

} // namespace

void host::SetVersionText(const char* text) { g_version = text; }
int host::VersionCalls() { return g_versionCalls; }
int host::WindowHandleCalls() { return g_windowHandleCalls; }

HWND host::MainWindow()
{
    MakeWindows();
    return g_windows[0];
}

extern "C" {

LPCSTR WINAPI BKA_GetVersion()
{
    ++g_versionCalls;
    return g_version.c_str();
}

int WINAPI BKA_GetWindowHandles(HWND* main, HWND* tree, HWND* list, HWND* view)
{
    ++g_windowHandleCalls;
    MakeWindows();
    HWND* out[] = { main, tree, list, view };
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = g_windows[i];
    return 1;
}

// Every entry point the plug-in never calls is this one function under many
// names (see the host's module-definition file); it only has to be found.
int WINAPI HostStub()
{
    return 0;
}
}
