// A store of text settings over one INI file, reached only through the
// platform's profile functions. Every read asks the file; the strings handed
// out are copies kept in the store's cache. A returned string stays valid until
// a later read or write of the same section and key yields a different text,
// until Clear, or until the store is destroyed. Callers neither free nor modify
// it. Section and key are never null. One thread at a time.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

class SIniFile {
public:
    using ReadProfileProc = DWORD(WINAPI*)(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
        LPSTR buffer, DWORD size, LPCSTR path);
    using WriteProfileProc = BOOL(WINAPI*)(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR path);

    // Keeps a copy of the path; touches no file. A null or empty path, or one
    // longer than the 259 bytes the field holds, leaves the store without a
    // file: reads give the default, writes to the file fail, the cache works.
    explicit SIniFile(const char* path);
    // The same over other profile functions, so that a test can count the calls.
    SIniFile(const char* path, ReadProfileProc readProfile, WriteProfileProc writeProfile);
    virtual ~SIniFile();

    SIniFile(const SIniFile&) = delete;
    SIniFile& operator=(const SIniFile&) = delete;

    // The value the file holds now, or the default (null stands for ""); never
    // null. A section, key or default that the profile functions cannot take
    // whole (past 32766 UTF-16 characters, or bytes that make no character of
    // the ANSI code page) gets the default without asking the file.
    const char* ReadString(const char* section, const char* key, const char* defaultValue);
    // Writes to the file when toFile is set, and always to the cache; a null
    // value stands for "". Hands out what a read of the file gives: the value
    // without the blanks around it, which the file does not keep either, in
    // the codes that the file holds for its characters (the profile
    // functions write through UTF-16). A value in quotes goes to the file in
    // one more pair, which a read drops. Null when the file write failed, and
    // for what the file cannot hold as given: a line break anywhere; '=' in
    // the key, or '[' or ';' where it begins after its blanks; ']' in the
    // section; bytes that make no character of the ANSI code page; a section
    // or key past 32766 UTF-16 characters; an entry "key=value" past the
    // 32767 of a section. The file and the cache are then as they were.
    const char* WriteString(const char* section, const char* key, const char* value, bool toFile);
    // Drops the whole cache; every string handed out before becomes invalid.
    void Clear();

private:
    // A heap copy of exactly its length plus one byte.
    using Text = std::unique_ptr<char[]>;
    // Names in the order of their bytes (strcmp), found from a plain string
    // without a copy: a name matches only itself, byte for byte. A case-blind
    // compare would fold code page 932 trail bytes that are ASCII letters.
    struct ByText {
        using is_transparent = void;
        bool operator()(const Text& left, const Text& right) const;
        bool operator()(const Text& left, const char* right) const;
        bool operator()(const char* left, const Text& right) const;
    };
    using KeyMap = std::map<Text, Text, ByText>;
    using SectionMap = std::map<Text, KeyMap, ByText>;

    // Leaves `text` in the cache under section and key and returns the copy.
    const char* Keep(const char* section, const char* key, const char* text);

    char FilePath[MAX_PATH]; // empty: the store has no file
    SectionMap Sections;
    ReadProfileProc ReadProfile;
    WriteProfileProc WriteProfile;
};
