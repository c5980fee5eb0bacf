#include "support/ini_file.h"

#include <cstring>
#include <string.h>
#include <utility>

#include "support/ansi_code_page.h"
#include "support/portable/dbcs_text.h"
#include "support/portable/text_copy.h"

namespace {

// The most UTF-16 characters that Windows documents a profile section to
// hold: "key=value", its terminator and the section's must fit in it.
constexpr int kSectionCharacters = 32767;

// What the profile functions drop around names and values (Wine's set;
// Windows documents none, so every one of them counts). None is a trail
// byte: those lie above 0x3F.
bool IsBlank(char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r') || byte == '\x1A';
}

const char* SkipBlanks(const char* text)
{
    while (IsBlank(*text))
        ++text;
    return text;
}

// The end of the text without the blanks after it.
const char* EndBeforeBlanks(const char* begin)
{
    const char* end = begin + std::strlen(begin);
    while (end != begin && IsBlank(end[-1]))
        --end;
    return end;
}

// The UTF-16 characters of the text, as the profile functions convert it;
// -1 when the ANSI code page has no character for some of its bytes (a lone
// lead byte, a lead byte before a byte that ends no character), which the
// conversion drops or changes.
int Utf16Length(const char* begin, const char* end)
{
    if (begin == end)
        return 0;
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, begin, static_cast<int>(end - begin), nullptr, 0);
    return length > 0 ? length : -1;
}

// Whether the file's lines can hold the entry as it is, the value being the
// text from `begin` to `end`. A line break would end its line and let the
// rest make sections and keys of its own; the first '=' ends the key, a ']'
// the section name, and a line that begins with '[' is a section's. Only a
// byte that stands for itself counts: in code page 932 ']' is also a trail
// byte.
bool FileFormHolds(const char* section, const char* key, const char* value, const char* begin, const char* end)
{
    // The key's line begins where its blanks end. Windows documents nothing
    // of a line that begins with ';', and may read it as a comment.
    const char keyStart = *SkipBlanks(key);
    if (dbcs::HoldsAnyOf(section, "]\r\n", &IsAnsiLeadByte) || keyStart == '[' || keyStart == ';'
        || dbcs::HoldsAnyOf(key, "=\r\n", &IsAnsiLeadByte) || dbcs::HoldsAnyOf(value, "\r\n", &IsAnsiLeadByte))
        return false;
    // A read drops the quotes around a quoted value.
    if (end - begin >= 2 && (*begin == '"' || *begin == '\'') && end[-1] == *begin)
        return false;
    const char* const sectionEnd = section + std::strlen(section);
    const char* const keyEnd = key + std::strlen(key);
    const int keyLength = Utf16Length(key, keyEnd);
    const int valueLength = Utf16Length(begin, end);
    return Utf16Length(section, sectionEnd) >= 0 && keyLength >= 0 && valueLength >= 0
        && keyLength + 1 + valueLength + 2 <= kSectionCharacters;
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
    const char* const given = value != nullptr ? value : "";
    // What the file cannot hold as given is refused whole. The blanks around
    // a value, which a read drops, are dropped here: the file then holds, and
    // the cache keeps, what a read of the file gives.
    const char* const begin = SkipBlanks(given);
    const char* const end = EndBeforeBlanks(begin);
    if (!FileFormHolds(section, key, given, begin, end))
        return nullptr;
    std::unique_ptr<char[]> trimmed;
    const char* text = given;
    if (begin != given || *end != '\0') {
        trimmed = CopyText(begin, static_cast<std::size_t>(end - begin));
        text = trimmed.get();
    }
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
