// What the statically linked C++ runtime keeps for the module, given back at unload.
#pragma once

namespace runtime {

// Frees the exception emergency pool and the thread keys, running the key
// destructors for the calling thread first. The module's entry point calls it
// last on FreeLibrary's detach, once no code of the plug-in runs any more.
void Release();

} // namespace runtime
