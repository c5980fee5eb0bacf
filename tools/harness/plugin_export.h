// A loaded plug-in's callback by its name alone: the type comes from the
// declaration of that name in frame/exports.h, so that the name looked up and
// the type called through cannot disagree. Null when the module lacks it.
#pragma once

#include "frame/exports.h"
#include "tools/harness/loaded_plugin.h"

#define PLUGIN_EXPORT(plugin, name) (plugin).Export<decltype(&(name))>(#name)
