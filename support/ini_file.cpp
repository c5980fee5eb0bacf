#include "support/ini_file.h"

#include <cstring>
#include <string.h>
#include <utility>

#include "support/ansi_code_page.h"
#include "support/dbcs_text.h"
#include "support/text_copy.h"

namespace {

// Whether the file's lines can hold the entry as it is. A line break would
// end its line and let the rest make sections and keys of its own; the first
// '=' ends the key, a ']' the section name, and a line that begins with '['
// is a section's. Only a byte that stands for itself counts: in code page 932
// ']' is also a trail byte.
bool FileFormHolds(const char* section, const char* key, const char* value)
{
    return !dbcs::HoldsAnyOf(section, "]\r\n", &IsAnsiLeadByte) && key[0] != '['
        && !dbcs::HoldsAnyOf(key, "=\r\n", &IsAnsiLeadByte) && !dbcs::HoldsAnyOf(value, "\r\n", &IsAnsiLeadByte);
}

} // namespace

SIniFile::SIniFile(const char* path)
    : SIniFile(path, &GetPrivateProfileStringA, &WritePrivateProfileStringA)
{
}

SIniFile::SIniFile(const char* path, ReadProfileProc readProfile, WriteProfileProc writeProfile)
    : FilePath()
    , ReadProfile(readProfile)
    , WriteProfile(writeProfile)
{
    // A path that does not fit is refused whole: cut, it would name another file.
    if (path != nullptr && strnlen(path, sizeof FilePath) < sizeof FilePath)
        std::strcpy(FilePath, path);
}

SIniFile::~SIniFile()
{
    Clear();
}

const char* SIniFile::ReadString(const char* section, const char* key, const char* defaultValue)
{
    // An empty path must never reach the profile functions: they would take
    // it for win.ini.
    if (FilePath[0] == '\0')
        return Keep(section, key, defaultValue != nullptr ? defaultValue : "");
    for (DWORD size = 256;; size *= 2) {
        std::unique_ptr<char[]> buffer(new char[size]);
        buffer[0] = '\0';
        // A cut value comes back as size - 1 bytes, or as size - 2 on Windows,
        // whose ANSI functions convert from Unicode and drop a double-byte
        // character that no longer fits whole.
        if (ReadProfile(section, key, defaultValue, buffer.get(), size, FilePath) < size - 2)
            return Keep(section, key, buffer.get());
    }
}

const char* SIniFile::WriteString(const char* section, const char* key, const char* value, bool toFile)
{
    // Passed on as null, the value would delete the key from the file.
    const char* text = value != nullptr ? value : "";
    // Refused whole, never rewritten: the cache keeps only what the file can
    // hold, so that what it hands out is what a read of the file would give.
    if (!FileFormHolds(section, key, text))
        return nullptr;
    if (toFile && (FilePath[0] == '\0' || !WriteProfile(section, key, text, FilePath)))
        return nullptr;
    return Keep(section, key, text);
}

void SIniFile::Clear()
{
    Sections.clear();
}

bool SIniFile::ByText::operator()(const Text& left, const Text& right) const
{
    return std::strcmp(left.get(), right.get()) < 0;
}

bool SIniFile::ByText::operator()(const Text& left, const char* right) const
{
    return std::strcmp(left.get(), right) < 0;
}

bool SIniFile::ByText::operator()(const char* left, const Text& right) const
{
    return std::strcmp(left, right.get()) < 0;
}

const char* SIniFile::Keep(const char* section, const char* key, const char* text)
{
    auto sectionEntry = Sections.find(section);
    if (sectionEntry == Sections.end()) {
        KeyMap keys;
        const char* kept = keys.emplace(CopyText(key), CopyText(text)).first->second.get();
        Sections.emplace(CopyText(section), std::move(keys));
        return kept;
    }
    KeyMap& keys = sectionEntry->second;
    auto keyEntry = keys.find(key);
    if (keyEntry == keys.end())
        return keys.emplace(CopyText(key), CopyText(text)).first->second.get();
    if (std::strcmp(keyEntry->second.get(), text) != 0) {
        // The new copy is made before the old one goes: should the allocation
        // throw, the old value and the pointer handed out for it survive.
        keyEntry->second = CopyText(text);
    }
    return keyEntry->second.get();
}
