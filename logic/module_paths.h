// Where the settings file lies: beside the module, under its base name, with
// ".ini". Plain bytes, no platform header: the caller passes the code page's
// lead-byte test.
#pragma once

#include <cstddef>

#include "support/dbcs_text.h"

namespace paths {

// Buffer sizes, terminator included.
constexpr std::size_t kPathCapacity = 260;
constexpr std::size_t kDriveCapacity = 3;
constexpr std::size_t kDirectoryCapacity = 256;
constexpr std::size_t kBaseNameCapacity = 256;

struct ModulePathParts {
    char Drive[kDriveCapacity];         // "C:" or empty
    char Directory[kDirectoryCapacity]; // up to and including the last separator, or empty
    char BaseName[kBaseNameCapacity];   // the file name without its extension
};

// Splits a module path at its drive, its last separator ('\\' or '/') and the
// last dot of the file name, never inside a double-byte character. False, with
// every part empty, when a part does not fit its buffer.
bool SplitModulePath(const char* modulePath, dbcs::LeadByteTest isLeadByte, ModulePathParts& parts);

// The settings path for a module path: its extension replaced by ".ini", or
// ".ini" appended when the file name has no dot. False, with an empty result,
// when the module path is empty or unusable, or the settings path does not
// fit: a cut path would name another file.
bool SettingsPathFor(const char* modulePath, dbcs::LeadByteTest isLeadByte, char (&settingsPath)[kPathCapacity]);

} // namespace paths
