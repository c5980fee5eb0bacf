#include "logic/portable/module_paths.h"

#include <cstring>

namespace paths {

namespace {

// Copies [begin, end) into a buffer of `capacity` bytes; false when it does not fit.
bool CopyPart(const char* begin, const char* end, char* part, std::size_t capacity)
{
    std::size_t length = static_cast<std::size_t>(end - begin);
    if (length >= capacity)
        return false;
    std::memcpy(part, begin, length);
    part[length] = '\0';
    return true;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

bool TakeWholeModulePath(const char (&room)[kModulePathQueryCapacity], char (&modulePath)[kPathCapacity])
{
    const void* terminator = std::memchr(room, '\0', kPathCapacity);
    modulePath[0] = '\0';
    if (!terminator)
        return false;
    std::memcpy(modulePath, room, static_cast<const char*>(terminator) - room + 1);
    return true;
}

bool SplitModulePath(const char* modulePath, dbcs::LeadByteTest isLeadByte, ModulePathParts& parts)
{
    const char* rest = modulePath;
    if (rest[0] && rest[1] == ':')
        rest += 2;

    const char* lastSeparator = nullptr;
    const char* lastDot = nullptr;
    // Character by character: a trail byte may have the code of a separator,
    // and a lead byte is neither a separator nor a dot.
    for (const char* at = rest; *at; at = dbcs::NextCharacter(at, isLeadByte)) {
        if (IsSeparator(*at))
            lastSeparator = at;
        else if (*at == '.')
            lastDot = at;
    }

    const char* nameBegin = lastSeparator ? lastSeparator + 1 : rest;
    bool dotInName = lastDot && (!lastSeparator || lastDot > lastSeparator);
    const char* nameEnd = dotInName ? lastDot : rest + std::strlen(rest);

    if (CopyPart(modulePath, rest, parts.Drive, kDriveCapacity)
        // NOLINTNEXTLINE(readability-suspicious-call-argument): the directory begins where the rest does
        && CopyPart(rest, nameBegin, parts.Directory, kDirectoryCapacity)
        && CopyPart(nameBegin, nameEnd, parts.BaseName, kBaseNameCapacity))
        return true;
    parts.Drive[0] = parts.Directory[0] = parts.BaseName[0] = '\0';
    return false;
}

bool SettingsPathFor(const char* modulePath, dbcs::LeadByteTest isLeadByte, char (&settingsPath)[kPathCapacity])
{
    settingsPath[0] = '\0';
    // Without a module path ".ini" alone would name a file in whatever folder is current.
    ModulePathParts parts;
    if (!modulePath[0] || !SplitModulePath(modulePath, isLeadByte, parts))
        return false;

    std::size_t directoryLength = std::strlen(parts.Directory);
    bool needsSeparator = directoryLength && !IsSeparator(parts.Directory[directoryLength - 1]);
    const char* pieces[] = { parts.Drive, parts.Directory, needsSeparator ? "\\" : "", parts.BaseName, ".ini" };

    std::size_t length = 0;
    for (const char* piece : pieces) {
        std::size_t pieceLength = std::strlen(piece);
        if (length + pieceLength >= kPathCapacity) {
            settingsPath[0] = '\0';
            return false;
        }
        std::memcpy(settingsPath + length, piece, pieceLength);
        length += pieceLength;
    }
    settingsPath[length] = '\0';
    return true;
}

} // namespace paths
