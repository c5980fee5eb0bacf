#include "support/version.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string.h>

#include "support/portable/text_copy.h"

namespace {

// Room for a query path and for a value with its terminator.
constexpr int kQueryBufferSize = 2048;

// A node of the block: its length in bytes, its value's count and type, its
// key in UTF-16 with a terminator; then, each on a 4-byte boundary, its value
// and its children.
constexpr std::size_t kNodeHeaderSize = 6;
// The levels below the root that the queries walk: the file-info nodes,
// their tables, the values.
constexpr int kQueriedDepth = 3;

std::size_t AlignedTo4(std::size_t offset)
{
    return (offset + 3) & ~static_cast<std::size_t>(3);
}

std::size_t WordAt(const BYTE* block, std::size_t offset)
{
    WORD word;
    std::memcpy(&word, block + offset, sizeof word);
    return word;
}

// Whether the node at `offset` lies within `end`, and so do its children,
// `depth` levels down. A child's length of 0 ends the
// children, as it ends the query's walk.
// NOLINTNEXTLINE(misc-no-recursion): at most kQueriedDepth levels deep
bool NodeFits(const BYTE* block, std::size_t offset, std::size_t end, int depth)
{
    if (end - offset < kNodeHeaderSize)
        return false;
    const std::size_t length = WordAt(block, offset);
    if (length < kNodeHeaderSize || length > end - offset)
        return false;
    const std::size_t nodeEnd = offset + length;
    std::size_t at = offset + kNodeHeaderSize;
    while (nodeEnd - at >= 2 && WordAt(block, at) != 0)
        at += 2;
    // A key that runs to the node's end leaves nothing in it to check.
    if (depth == 0 || nodeEnd - at < 2)
        return true;
    // A text value counts UTF-16 characters, a binary one bytes.
    const std::size_t count = WordAt(block, offset + 2);
    at = AlignedTo4(AlignedTo4(at + 2) + (WordAt(block, offset + 4) == 1 ? 2 * count : count));
    for (; at + 2 <= nodeEnd && WordAt(block, at) != 0; at = AlignedTo4(at + WordAt(block, at))) {
        if (!NodeFits(block, at, nodeEnd, depth - 1))
            return false;
    }
    return true;
}

// Whether the lengths in a block of `size` bytes fit, as the query trusts
// them. It converts a value into the room behind the root, at the value's
// offset from the root's end plus 4, which a root of more than
// (size - 4) / 2 bytes would put past the block.
bool LengthsFit(const BYTE* block, std::size_t size)
{
    return size >= 4 && NodeFits(block, 0, (size - 4) / 2, kQueriedDepth);
}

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

std::unique_ptr<char[]> SVersion::*const SVersion::kMembers[kValueCount] = {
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
    : SVersion(path, &VerQueryValueA)
{
}

SVersion::SVersion(const char* path, QueryValueProc queryValue) noexcept
    : Translation { 0x0409, 0x04B0 }
    , BlockSize(0)
    , OutOfMemory(false)
    , QueryValue(queryValue)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size) {
        // Zeroed: the ANSI query converts a value into the block's spare room,
        // only as many characters as the resource counts, so a count of 0, or
        // one that leaves out the terminator, would hand out whatever the heap
        // held there.
        Block.reset(new (std::nothrow) BYTE[size]());
        OutOfMemory = !Block;
        // A block whose lengths do not fit is never queried: it counts as none.
        if (Block && GetFileVersionInfoA(path, 0, size, Block.get()) && LengthsFit(Block.get(), size))
            BlockSize = size;
        else
            Block.reset();
    }
    // A binary value: its length is in bytes. Like a string value it must
    // lie in the block, whatever address and length the query reports.
    void* translation = nullptr;
    UINT length = 0;
    std::size_t room = 0;
    if (Block && QueryValue(Block.get(), "\\VarFileInfo\\Translation", &translation, &length)
        && length >= sizeof Translation && InBlock(translation, room) && room >= sizeof Translation)
        std::memcpy(&Translation, translation, sizeof Translation);

    for (int i = 0; i < kValueCount; ++i) {
        this->*kMembers[i] = FetchString(kValues[i].Key);
        OutOfMemory = OutOfMemory || !(this->*kMembers[i]);
    }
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
    // A longer key would reach wsprintfA's limit and be cut into another name.
    if (!Block || strnlen(key, kMaxKeyLength + 1) > kMaxKeyLength)
        return false;

    // Names along the path match without regard to case: a table filed as
    // "041104b0" is found as "041104B0".
    char path[kQueryBufferSize];
    wsprintfA(path, "\\StringFileInfo\\%04X%04X\\%s", Translation.Language, Translation.CodePage, key);
    void* found = nullptr;
    UINT length = 0;
    if (!QueryValue(Block.get(), path, &found, &length))
        return false;

    // The reported length bounds nothing: Windows gives it in characters, some
    // files give the resource's own count, which resource compilers fill
    // differently, and it may be 0. The text lies in the block (the ANSI form
    // of a Unicode resource in the room GetFileVersionInfoSizeA added), so the
    // block's end, the terminator and the destination bound the copy. An
    // address outside the block, bound by nothing, counts as not found.
    std::size_t room = 0;
    if (!InBlock(found, room))
        return false;
    const char* value = static_cast<const char*>(found);
    std::size_t limit = std::min(static_cast<std::size_t>(size) - 1, room);
    const void* terminator = std::memchr(value, '\0', limit);
    std::size_t copied = terminator ? static_cast<std::size_t>(static_cast<const char*>(terminator) - value) : limit;
    std::memcpy(destination, value, copied);
    destination[copied] = '\0';
    return true;
}

bool SVersion::InBlock(const void* address, std::size_t& room) const
{
    // An address before the block wraps around to an offset beyond it.
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(Block.get());
    if (offset > BlockSize)
        return false;
    room = BlockSize - offset;
    return true;
}

std::unique_ptr<char[]> SVersion::FetchString(const char* key) const noexcept
{
    char value[kQueryBufferSize];
    QueryString(key, value, kQueryBufferSize);
    return TryCopyText(value);
}
