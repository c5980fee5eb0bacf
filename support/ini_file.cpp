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
// The most UTF-16 characters of a section, a key or a default that the
// profile functions take whole: they pass each on as a counted string, whose
// count of bytes, terminator included, is 16 bits. Wine wraps a longer
// section's name around to another and reads a longer default as garbage.
constexpr int kArgumentCharacters = 32766;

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

// Whether the profile functions take the text whole, as the same characters.
bool TakenWhole(const char* text)
{
    const int length = Utf16Length(text, text + std::strlen(text));
    return length >= 0 && length <= kArgumentCharacters;
}

// Whether a read of the file drops a pair of quotes around the text from
// `begin` to `end`: it begins and ends with the same quote, a character
// apart at least. Neither quote is a trail byte.
bool InQuotes(const char* begin, const char* end)
{
    return end - begin >= 2 && (*begin == '"' || *begin == '\'') && end[-1] == *begin;
}

// The bytes that the file will hold for the text from `begin` to `end`,
// which Utf16Length takes: the profile functions write the text through
// UTF-16, and some characters come back as another code of the same
// character (in code page 932 the NEC-selected IBM extensions and the NEC
// row-13 duplicates).
std::unique_ptr<char[]> AsTheFileHolds(const char* begin, const char* end)
{
    const int length = static_cast<int>(end - begin);
    const int wideLength = Utf16Length(begin, end);
    if (wideLength <= 0)
        return CopyText(begin, static_cast<std::size_t>(length));
    std::unique_ptr<wchar_t[]> wide(new wchar_t[wideLength]);
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, begin, length, wide.get(), wideLength);
    const int held = WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength, nullptr, 0, nullptr, nullptr);
    std::unique_ptr<char[]> text(new char[held + 1]);
    WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength, text.get(), held, nullptr, nullptr);
    text[held] = '\0';
    return text;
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
    if (!TakenWhole(section) || !TakenWhole(key))
        return false;
    const int keyLength = Utf16Length(key, key + std::strlen(key));
    const int valueLength = Utf16Length(begin, end);
    // A value in quotes goes to the file in one more pair (SIniFile::WriteString).
    const int quotes = InQuotes(begin, end) ? 2 : 0;
    return valueLength >= 0 && keyLength + 1 + valueLength + quotes + 2 <= kSectionCharacters;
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
    // it for win.ini. Nor must names or a default that they cannot take
    // whole: they would answer for another section or key, or with garbage.
    if (FilePath[0] == '\0' || !TakenWhole(section) || !TakenWhole(key)
        || (defaultValue != nullptr && !TakenWhole(defaultValue)))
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
    // a value, which a read drops, are dropped here, and its characters take
    // the codes that the file will hold: the file then holds, and the cache
    // keeps, what a read of the file gives.
    const char* const begin = SkipBlanks(given);
    const char* const end = EndBeforeBlanks(begin);
    if (!FileFormHolds(section, key, given, begin, end))
        return nullptr;
    const std::unique_ptr<char[]> text = AsTheFileHolds(begin, end);
    // A read drops one pair of matching quotes around a value, so a value in
    // quotes goes to the file in one more pair: a quoted path reads back as given.
    std::unique_ptr<char[]> quoted;
    const char* toWrite = text.get();
    const std::size_t length = std::strlen(text.get());
    if (InQuotes(text.get(), text.get() + length)) {
        quoted.reset(new char[length + 3]);
        quoted[0] = text[0];
        std::memcpy(quoted.get() + 1, text.get(), length);
        quoted[length + 1] = text[0];
        quoted[length + 2] = '\0';
        toWrite = quoted.get();
    }
    if (toFile && (FilePath[0] == '\0' || !WriteProfile(section, key, toWrite, FilePath)))
        return nullptr;
    return Keep(section, key, text.get());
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
