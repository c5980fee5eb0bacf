#include "support/version.h"

#include <cstring>

#include "support/text_copy.h"

namespace {

// Room for a query path and for a value with its terminator.
constexpr int kQueryBufferSize = 2048;

} // namespace

const SVersion::Value SVersion::kValues[kValueCount] = {
    { "CompanyName", &SVersion::CompanyName },
    { "FileDescription", &SVersion::FileDescription },
    { "FileVersion", &SVersion::FileVersion },
    { "InternalName", &SVersion::InternalName },
    { "LegalCopyright", &SVersion::LegalCopyright },
    { "LegalTradeMarks", &SVersion::LegalTradeMarks },
    { "OriginalFilename", &SVersion::OriginalFilename },
    { "ProductName", &SVersion::ProductName },
    { "ProductVersion", &SVersion::ProductVersion },
    { "Comments", &SVersion::Comments },
};

std::unique_ptr<char[]> SVersion::* const SVersion::kMembers[kValueCount] = {
    &SVersion::CompanyNameText,
    &SVersion::FileDescriptionText,
    &SVersion::FileVersionText,
    &SVersion::InternalNameText,
    &SVersion::LegalCopyrightText,
    &SVersion::LegalTradeMarksText,
    &SVersion::OriginalFilenameText,
    &SVersion::ProductNameText,
    &SVersion::ProductVersionText,
    &SVersion::CommentsText,
};

SVersion::SVersion(const char* path)
    : Translation { 0x0409, 0x04B0 }
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size) {
        Block.reset(new BYTE[size]);
        if (!GetFileVersionInfoA(path, 0, size, Block.get()))
            Block.reset();
    }
    void* translation = nullptr;
    UINT length = 0;
    if (Block && VerQueryValueA(Block.get(), "\\VarFileInfo\\Translation", &translation, &length)
        && length >= sizeof Translation)
        std::memcpy(&Translation, translation, sizeof Translation);

    for (int i = 0; i < kValueCount; ++i)
        this->*kMembers[i] = FetchString(kValues[i].Key);
}

SVersion::~SVersion()
{
    // The strings in member order, then the block they were read from.
    for (auto member : kMembers)
        (this->*member).reset();
    Block.reset();
}

bool SVersion::QueryString(const char* key, char* destination, int size) const
{
    if (size <= 0)
        return false;
    destination[0] = '\0';
    if (!Block)
        return false;

    // Names along the path match without regard to case: a table filed as
    // "041104b0" is found as "041104B0".
    char path[kQueryBufferSize];
    wsprintfA(path, "\\StringFileInfo\\%04X%04X\\%s", Translation.Language, Translation.CodePage, key);
    void* found = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(Block.get(), path, &found, &length))
        return false;

    // The reported length, the value's terminator and the destination all bound the copy.
    const char* value = static_cast<const char*>(found);
    std::size_t limit = static_cast<std::size_t>(size) - 1;
    std::size_t copied = 0;
    while (copied < limit && copied < length && value[copied])
        ++copied;
    std::memcpy(destination, value, copied);
    destination[copied] = '\0';
    return true;
}

std::unique_ptr<char[]> SVersion::FetchString(const char* key) const
{
    char value[kQueryBufferSize];
    QueryString(key, value, kQueryBufferSize);
    return CopyText(value);
}
