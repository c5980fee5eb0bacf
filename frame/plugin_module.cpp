#include "frame/plugin_module.h"

#include "frame/host_api_table.h"
#include "frame/plugin_logic.h"

namespace {

SPluginLogic* g_logic;

} // namespace

void PluginModule::Attach(HINSTANCE instance)
{
    g_logic = nullptr;
    if (!g_hostApi.Bind())
        return;
    try {
        g_logic = CreatePluginLogic(instance);
    } catch (...) {
        // A failed allocation or construction leaves the module inert: the
        // pointer is still null.
    }
}

void PluginModule::Detach()
{
    delete g_logic;
    g_logic = nullptr;
}

SPluginLogic* PluginModule::Logic()
{
    return g_logic;
}
