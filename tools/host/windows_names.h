// What Windows makes of the names that the stand-in host is given: the device
// names that it reserves in every folder, and the characters that an ANSI code
// page can hold.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>

// The device that a file's name stands for, or empty: CON, PRN, AUX, NUL, and
// COM and LPT with a digit from 1 to 9 or a superscript 1, 2 or 3, in any case,
// with or without an extension and blanks before it. COM0 and LPT0 name no
// device. In UTF-16: in an ANSI code page the superscripts' bytes may be other
// characters (half-width katakana in 932).
inline std::wstring ReservedDevice(std::wstring name)
{
    name.resize(std::min(name.size(), name.find(L'.')));
    name.erase(name.find_last_not_of(L' ') + 1);
    for (wchar_t& c : name)
        c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    for (const wchar_t* device : { L"CON", L"PRN", L"AUX", L"NUL" }) {
        if (name == device)
            return name;
    }
    const bool port = name.size() == 4 && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0);
    const wchar_t digit = port ? name[3] : L'\0';
    const bool numbered = (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    return numbered ? name : std::wstring();
}

// Where the first character of the text that the code page cannot hold
// begins, or npos; `units` its length in UTF-16 units. A character is held
// when it comes back from the code page as it went in: a look-alike or the
// default character comes back as another. The round trip works for every
// code page, UTF-8 too, for which the flag that refuses look-alikes and the
// report of a default character are not allowed.
inline std::size_t UnheldCharacter(const std::wstring& text, UINT codePage, std::size_t& units)
{
    for (std::size_t at = 0; at < text.size(); at += units) {
        units = IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() && IS_LOW_SURROGATE(text[at + 1]) ? 2 : 1;
        char bytes[8];
        const int length = WideCharToMultiByte(codePage, 0, &text[at], static_cast<int>(units), bytes, sizeof bytes,
            nullptr, nullptr);
        wchar_t back[4];
        const int backUnits = length ? MultiByteToWideChar(codePage, 0, bytes, length, back, 4) : 0;
        if (static_cast<std::size_t>(backUnits) != units || text.compare(at, units, back, units) != 0)
            return at;
    }
    return std::wstring::npos;
}
