// Path splitting and the settings path beside the module, for any bytes and a
// lead-byte rule chosen by the input's first byte. The results are checked
// against a reference that walks the path character by character: the settings
// path is the module path with its extension replaced by ".ini" (or ".ini"
// appended), or unusable exactly when the module path is empty or that does
// not fit.
#include "logic/portable/module_paths.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char kUnwritten = '\xA5';

// Where the parts of a path begin and end, from a walk over its characters.
struct ReferenceSplit {
    std::size_t DriveEnd;  // after "X:", or 0
    std::size_t NameBegin; // after the last single-byte separator, or DriveEnd
    std::size_t NameEnd;   // at the file name's last single-byte dot, or the end
};

ReferenceSplit SplitByWalk(const char* path, std::size_t length, dbcs::LeadByteTest isLeadByte)
{
    ReferenceSplit split {};
    split.DriveEnd = length >= 2 && path[1] == ':' ? 2 : 0;
    split.NameBegin = split.DriveEnd;
    std::size_t lastDot = length;
    for (std::size_t at = split.DriveEnd; at < length;) {
        std::size_t width = fuzz::CharacterWidth(path, at, length, isLeadByte);
        if (width == 1 && (path[at] == '\\' || path[at] == '/')) {
            split.NameBegin = at + 1;
            lastDot = length;
        } else if (width == 1 && path[at] == '.') {
            lastDot = at;
        }
        at += width;
    }
    split.NameEnd = lastDot;
    return split;
}

// True when the part is terminated within its capacity and holds exactly `expected`.
bool PartIs(const char* part, std::size_t capacity, const std::string& expected)
{
    return std::memchr(part, '\0', capacity) && part == expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const dbcs::LeadByteTest isLeadByte = fuzz::LeadByteRule(data[0]);
    fuzz::ExactText path(data + 1, size - 1);
    const std::string text(path.Text(), path.Length());
    const ReferenceSplit split = SplitByWalk(path.Text(), path.Length(), isLeadByte);

    // An overrun past the record reaches AddressSanitizer; one from a part
    // into the next shows as a part not terminated within its capacity.
    auto parts = std::make_unique<paths::ModulePathParts>();
    std::memset(parts.get(), kUnwritten, sizeof *parts);
    const bool fits = split.NameBegin - split.DriveEnd < paths::kDirectoryCapacity
        && split.NameEnd - split.NameBegin < paths::kBaseNameCapacity;
    const bool splitOk = paths::SplitModulePath(path.Text(), isLeadByte, *parts);
    fuzz::Require(splitOk == fits, "splits exactly when every part fits");
    if (splitOk) {
        fuzz::Require(PartIs(parts->Drive, paths::kDriveCapacity, text.substr(0, split.DriveEnd)), "drive");
        fuzz::Require(PartIs(parts->Directory, paths::kDirectoryCapacity,
                          text.substr(split.DriveEnd, split.NameBegin - split.DriveEnd)),
            "directory up to the last separator");
        fuzz::Require(PartIs(parts->BaseName, paths::kBaseNameCapacity,
                          text.substr(split.NameBegin, split.NameEnd - split.NameBegin)),
            "base name up to the last dot of the file name");
    } else {
        fuzz::Require(PartIs(parts->Drive, paths::kDriveCapacity, "")
                && PartIs(parts->Directory, paths::kDirectoryCapacity, "")
                && PartIs(parts->BaseName, paths::kBaseNameCapacity, ""),
            "every part empty when the path does not split");
    }

    std::unique_ptr<char[][paths::kPathCapacity]> settings(new char[1][paths::kPathCapacity]);
    std::memset(settings[0], kUnwritten, paths::kPathCapacity);
    const std::string expected = text.substr(0, split.NameEnd) + ".ini";
    // An empty module path names no file: ".ini" alone would lie in whatever folder is current.
    const bool usable = !text.empty() && expected.size() < paths::kPathCapacity;
    const bool settingsOk = paths::SettingsPathFor(path.Text(), isLeadByte, settings[0]);
    fuzz::Require(settingsOk == usable, "a settings path exactly when it fits");
    fuzz::Require(PartIs(settings[0], paths::kPathCapacity, usable ? expected : ""),
        "the module path with its extension replaced by .ini, or empty");
    return 0;
}
