// A plain model of the rewrite behind OnSend, on std::string: the tests and
// the fuzz target hold the real search and rewrite against it, and the
// benchmark takes from it the line that a rewrite removes.
#pragma once

#include <string>

namespace model {

// Where a line's "Sender: <>" begins and where the line ends (past its LF,
// or the text's end); npos for both when there is no such line.
struct LineSpan {
    std::size_t Begin = std::string::npos;
    std::size_t End = std::string::npos;
};

// The first empty sender line of a text without NUL bytes: "Sender: <>" at
// the start or after an LF, then blanks, then CR LF, LF, a CR that ends the
// text, or the text's end.
inline LineSpan FirstEmptySenderLine(const std::string& text)
{
    const std::string marker = "Sender: <>";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        if (at != 0 && text[at - 1] != '\n')
            continue;
        const std::size_t end = text.find_first_not_of(" \t", at + marker.size());
        if (end == std::string::npos || (end + 1 == text.size() && text[end] == '\r'))
            return { at, text.size() };
        if (text[end] == '\n')
            return { at, end + 1 };
        if (text.compare(end, 2, "\r\n") == 0)
            return { at, end + 2 };
    }
    return {};
}

inline bool HoldsReceiptMarker(const std::string& text)
{
    return text.find("Subject: Read Receipt for") != std::string::npos;
}

// The text as OnSend must leave it.
inline std::string Rewrite(std::string text)
{
    const LineSpan line = FirstEmptySenderLine(text);
    if (line.Begin != std::string::npos && HoldsReceiptMarker(text))
        text.erase(line.Begin, line.End - line.Begin);
    return text;
}

} // namespace model
