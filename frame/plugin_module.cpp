#include "frame/plugin_module.h"

#include "frame/host_api_table.h"
#include "frame/plugin_logic.h"

namespace {

// Owned by the module, from Attach to Detach. A static owner would destroy it
// at process exit too, where the module frees nothing.
SPluginLogic* g_logic;

} // namespace

void PluginModule::Attach(HINSTANCE instance)
{
    g_logic = nullptr;
    if (!g_hostApi.Bind())
        return;
    // Null when memory ran out: the module stays inert.
    g_logic = CreatePluginLogic(instance).release();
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
