#include "support/version.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string.h>

#include "support/ansi_code_page.h"
#include "support/portable/dbcs_text.h"
#include "support/portable/text_copy.h"
#include "support/portable/version_block.h"

namespace {

// Room for a query path and for a value with its terminator.
constexpr int kQueryBufferSize = 2048;

} // namespace

const SVersion::Value SVersion::kValues[kValueCount] = {
#define VERSION_VALUE(name, key) { key, &SVersion::name },
#include "support/version_values.inc"
#undef VERSION_VALUE
};

std::unique_ptr<char[]> SVersion::*const SVersion::kMembers[kValueCount] = {
#define VERSION_VALUE(name, key) &SVersion::name##Text,
#include "support/version_values.inc"
#undef VERSION_VALUE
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
        // A block that the query would walk outside its nodes is never
        // queried: it counts as none.
        if (Block && GetFileVersionInfoA(path, 0, size, Block.get()) && version_block::Walkable(Block.get(), size))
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
    // A longer key would reach wsprintfA's limit and be cut into another name;
    // a backslash would lead the query below the values, where the block's
    // layout is not checked.
    if (!Block || strnlen(key, kMaxKeyLength + 1) > kMaxKeyLength || dbcs::HoldsAnyOf(key, "\\", &IsAnsiLeadByte))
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
    // end of its value in the block, the terminator and the destination bound
    // the copy: what lies behind a value without a terminator is another's.
    // An address outside the block, bound by nothing, counts as not found.
    std::size_t room = 0;
    if (!InBlock(found, room))
        return false;
    const char* value = static_cast<const char*>(found);
    const std::size_t offset = static_cast<std::size_t>(value - reinterpret_cast<const char*>(Block.get()));
    room = std::min(room, version_block::TextRoom(Block.get(), BlockSize, offset));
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
