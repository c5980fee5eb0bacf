// Where the settings file lies: beside the module, under its base name, with
// ".ini". Plain bytes, no platform header: the caller passes the code page's
// lead-byte test.
#pragma once

#include <cstddef>

#include "support/portable/dbcs_text.h"

namespace paths {

// Buffer sizes, terminator included.
constexpr std::size_t kPathCapacity = 260;
constexpr std::size_t kDriveCapacity = 3;
constexpr std::size_t kDirectoryCapacity = 256;
constexpr std::size_t kBaseNameCapacity = 256;

// The room in which to ask for the module path and to write its ANSI form:
// four times what a whole path takes. A path too long for the room is cut or
// not written at all, and a cut fills nearly all of it, so a path that ends
// within the first kPathCapacity bytes of this room was not cut.
constexpr std::size_t kModulePathQueryCapacity = 4 * kPathCapacity;

struct ModulePathParts {
    char Drive[kDriveCapacity];         // "C:" or empty
    char Directory[kDirectoryCapacity]; // up to and including the last separator, or empty
    char BaseName[kBaseNameCapacity];   // the file name without its extension
};

// Takes the module path from the room that its ANSI form was written to:
// true, with the path copied, when the room holds a terminator within its
// first kPathCapacity bytes; false, with an empty path, otherwise.
bool TakeWholeModulePath(const char (&room)[kModulePathQueryCapacity], char (&modulePath)[kPathCapacity]);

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
