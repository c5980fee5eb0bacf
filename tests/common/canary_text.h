// A text with its terminator in a buffer that goes on with canary bytes, for a
// call that may change the text in place but must write nothing past its
// terminator.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The canary's value: a byte no text of the tests holds.
constexpr char kCanary = '\xA5';

class CanaryText {
public:
    explicit CanaryText(const std::string& text)
        : TextBytes(text.size() + 1)
        , Buffer(text.c_str(), text.c_str() + TextBytes)
    {
        Buffer.insert(Buffer.end(), kCanaryBytes, kCanary);
    }

    char* Data() { return Buffer.data(); }
    // The text as the call left it, up to its first terminator.
    std::string Text() const { return std::string(Buffer.data()); }
    // Empty while every canary byte stands; otherwise which was written.
    std::string WrittenPastTheText() const
    {
        for (std::size_t i = TextBytes; i < Buffer.size(); ++i) {
            if (Buffer[i] != kCanary)
                return "byte " + std::to_string(i) + " past the terminator was written";
        }
        return {};
    }

private:
    static constexpr std::size_t kCanaryBytes = 16;
    std::size_t TextBytes; // the text and its terminator
    std::vector<char> Buffer;
};
