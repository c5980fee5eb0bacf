// Orvane.dll's identity as its version resource states it, in UTF-8 (the
// test programs see it in code page 932 through Ansi()): what the version
// reader, BKC_OnPlugInInfo and the stand-in host are expected to report.
#pragma once

#include <cstdint>
#include <string>

// The version's four numbers, once: every form below is made from them.
// tests/binary/binary_contract.py states them for Python, and holds its copy
// against this line.
#define ORVANE_TEST_VERSION 1, 1, 0, 0

namespace identity {

#define ORVANE_TEST_TEXT(...) #__VA_ARGS__
#define ORVANE_TEST_TEXT_OF(...) ORVANE_TEST_TEXT(__VA_ARGS__)
constexpr std::uint32_t kVersionNumbers[] = { ORVANE_TEST_VERSION };

constexpr char kProductName[] = "Orvane プラグイン";
constexpr char kCompanyName[] = "Orvane Project";
constexpr char kVersion[] = ORVANE_TEST_TEXT_OF(ORVANE_TEST_VERSION); // FileVersion and ProductVersion
// The fixed part's file and product version, in its two fields, and as the
// stand-in host prints it, dotted.
constexpr std::uint32_t FixedVersionField(std::uint32_t high, std::uint32_t low)
{
    return high << 16 | low;
}
constexpr std::uint32_t kFixedVersionMS = FixedVersionField(kVersionNumbers[0], kVersionNumbers[1]);
constexpr std::uint32_t kFixedVersionLS = FixedVersionField(kVersionNumbers[2], kVersionNumbers[3]);
inline std::string FixedVersionText()
{
    std::string text;
    for (std::uint32_t number : kVersionNumbers)
        text += (text.empty() ? "" : ".") + std::to_string(number);
    return text;
}
constexpr char kFileDescription[] = "Becky! Orvane プラグイン";
constexpr char kComments[] = "Becky!での開封確認メールの送信エラーを強制的に解除するプラグインです。";
constexpr char kFileName[] = "Orvane.dll"; // InternalName and OriginalFilename
constexpr char kLegalCopyright[] = "Copyright (C) 2026 Orvane Project";

} // namespace identity
