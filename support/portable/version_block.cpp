#include "support/portable/version_block.h"

namespace version_block {

namespace {

constexpr std::size_t kNodeHeaderSize = 6;
// The root's ANSI copies begin this far behind its end.
constexpr std::size_t kCopiesGap = 4;

std::size_t AlignedTo4(std::size_t offset)
{
    return (offset + 3) & ~static_cast<std::size_t>(3);
}

std::size_t WordAt(const std::uint8_t* block, std::size_t offset)
{
    return static_cast<std::size_t>(block[offset]) | static_cast<std::size_t>(block[offset + 1]) << 8;
}

// A node's places in the block, as the query takes them.
struct Node {
    std::size_t Start;
    std::size_t End;
    std::size_t ValueStart;
    std::size_t ValueEnd;
    std::size_t ChildrenStart;
};

// Reads the node at `offset`; false unless it lies inside `end` whole: its
// header, its key with the terminator and, whatever its count, its value.
// A value of count 0 may begin at the node's end or a little after it: it
// holds no byte.
bool ReadNode(const std::uint8_t* block, std::size_t offset, std::size_t end, Node& node)
{
    if (offset > end || end - offset < kNodeHeaderSize)
        return false;
    const std::size_t length = WordAt(block, offset);
    const std::size_t type = WordAt(block, offset + 4);
    // Another type would be text to the query, counted in characters, and a
    // root's of 0x20 or more would make it walk the block as another layout.
    if (length < kNodeHeaderSize || length > end - offset || type > 1)
        return false;
    node.Start = offset;
    node.End = offset + length;
    std::size_t at = offset + kNodeHeaderSize;
    while (node.End - at >= 2 && WordAt(block, at) != 0)
        at += 2;
    // The query looks for the terminator wherever it is.
    if (node.End - at < 2)
        return false;
    node.ValueStart = AlignedTo4(at + 2);
    const std::size_t valueBytes = WordAt(block, offset + 2) * (type == 1 ? 2 : 1);
    if (valueBytes != 0 && (node.ValueStart > node.End || valueBytes > node.End - node.ValueStart))
        return false;
    node.ValueEnd = node.ValueStart + valueBytes;
    node.ChildrenStart = AlignedTo4(node.ValueEnd);
    return true;
}

// Whether the parent's children, `depth` levels down, lie as ReadNode asks.
// NOLINTNEXTLINE(misc-no-recursion): at most kQueriedDepth levels deep
bool ChildrenWalkable(const std::uint8_t* block, const Node& parent, int depth)
{
    for (std::size_t at = parent.ChildrenStart; at < parent.End;) {
        Node child {};
        if (!ReadNode(block, at, parent.End, child))
            return false;
        if (depth > 1 && !ChildrenWalkable(block, child, depth - 1))
            return false;
        at = AlignedTo4(child.End);
    }
    return true;
}

bool ReadRoot(const std::uint8_t* block, std::size_t size, Node& root)
{
    // The room for the ANSI copies, behind the root and the gap, is as long as the root.
    return size >= kCopiesGap && ReadNode(block, 0, (size - kCopiesGap) / 2, root);
}

// The room from `place` in the node, which holds it or whose value begins
// there; the node's children are those of a Walkable block, `depth` levels.
// NOLINTNEXTLINE(misc-no-recursion): at most kQueriedDepth levels deep
std::size_t RoomIn(const std::uint8_t* block, const Node& node, std::size_t place, int depth)
{
    if (place == node.ValueStart)
        return node.ValueEnd - place;
    for (std::size_t at = node.ChildrenStart; depth > 0 && at < node.End;) {
        Node child {};
        if (!ReadNode(block, at, node.End, child))
            break;
        // A value of count 0 may begin where the next child does: it is the one there.
        if (place == child.ValueStart || (place >= child.Start && place < child.End))
            return RoomIn(block, child, place, depth - 1);
        at = AlignedTo4(child.End);
    }
    return place < node.End ? node.End - place : 0;
}

} // namespace

bool Walkable(const std::uint8_t* block, std::size_t size)
{
    Node root {};
    return ReadRoot(block, size, root) && ChildrenWalkable(block, root, kQueriedDepth);
}

std::size_t TextRoom(const std::uint8_t* block, std::size_t size, std::size_t offset)
{
    Node root {};
    if (!ReadRoot(block, size, root))
        return 0;
    const std::size_t copies = root.End + kCopiesGap;
    const std::size_t place = offset >= copies ? offset - copies : offset;
    return RoomIn(block, root, place, kQueriedDepth);
}

} // namespace version_block
