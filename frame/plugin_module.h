// The module's lifetime: the attach and detach steps and the one logic pointer.
#pragma once

#include <windows.h>

class SPluginLogic;

namespace PluginModule {

// Binds the host and creates the logic object; leaves the module inert when
// either fails. Nothing throws: this runs under the loader lock.
void Attach(HINSTANCE instance);

// Destroys the logic object, if any. The host table stays bound. Called on
// FreeLibrary only: at process exit the module frees nothing.
void Detach();

// The logic object, or null while the module is inert.
SPluginLogic* Logic();

} // namespace PluginModule
