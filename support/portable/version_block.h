// The layout of a version-information block as the platform's query walks
// it. Plain bytes, no platform header.
//
// A node: its length in bytes, its value's count and type, its key in UTF-16
// with a terminator; then, each on a 4-byte boundary from the node's start,
// its value and its children. The query finds a name among a node's children
// from the first child on, each after the one before it, while it lies inside
// the node; a child of length 0 ends the search after its key was compared.
// Any type but 0 makes a value text, its count UTF-16 characters; type 0 a
// binary value of count bytes. The query converts a text value to the ANSI
// code page into the room behind the root, at the value's offset from the
// root's end plus 4, and hands out that copy. It trusts every length, count
// and key terminator, and walks a block whose root's type byte is 0x20 or
// more in another layout altogether.
#pragma once

#include <cstddef>
#include <cstdint>

namespace version_block {

// The levels below the root that the reader's queries walk: the file-info
// nodes, their tables, the values.
constexpr int kQueriedDepth = 3;

// Whether every path of up to kQueriedDepth names below the root of the
// `size`-byte block walks inside the nodes it passes, as the query walks it:
// the root inside the half of the block before the room for its ANSI copies;
// each node of these levels inside its parent, at least as long as its
// header, of type 0 or 1, with its key's terminator and its value inside it;
// each of its children's places a child of that kind. A child of length 0 is
// none: Wine compares its key and stops there, Windows documents nothing of
// it. A text value then converts only its node's own bytes, into the room
// behind the root.
bool Walkable(const std::uint8_t* block, std::size_t size);

// For a text that the query handed out at `offset` in a Walkable block: the
// bytes from there to the end of the value whose ANSI copy begins there, or,
// for an offset where no value's copy begins, to the end of the innermost
// node that holds it. 0 outside the root. A copy of the text bounded by this
// holds no byte from outside the value's node.
std::size_t TextRoom(const std::uint8_t* block, std::size_t size, std::size_t offset);

} // namespace version_block
