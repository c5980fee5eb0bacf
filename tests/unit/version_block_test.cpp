// The version block's check and a text's room, on blocks made here: each
// node as a resource compiler writes it, then one field changed. The block is
// sized as the platform sizes it: the resource, as many bytes again and 4.
#include "support/portable/version_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Grows the bytes with zeros to the next multiple of 4; a size that is one already stays as it is.
void PadTo4(Bytes& bytes)
{
    // Adding 3 and clearing the two low bits rounds up: 30 becomes 33, then 32, while 32 becomes
    // 35, then 32 again.
    bytes.resize((bytes.size() + 3) & ~static_cast<std::size_t>(3));
}

// Writes the low 16 bits of a number, low byte first. Both bytes must exist already, since nothing
// is grown here.
void PutWord(Bytes& bytes, std::size_t at, std::size_t word)
{
    bytes[at] = static_cast<std::uint8_t>(word);
    bytes[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

// Adds no terminator: a caller that needs one appends it to the text, and the tests of counts rely
// on leaving it out.
Bytes Utf16(const std::u16string& text)
{
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// A node: length, count, type, key and its terminator, then on 4-byte
// boundaries the value and each child.
Bytes Node(const std::u16string& key, const Bytes& value, std::size_t count, std::size_t type,
    const std::vector<Bytes>& children = {})
{
    Bytes node(6);
    PutWord(node, 2, count);
    PutWord(node, 4, type);
    const Bytes name = Utf16(key + u'\0');
    node.insert(node.end(), name.begin(), name.end());
    // The boundary is counted from the node's own start, which agrees with the parent's because
    // each child is placed on a multiple of 4.
    PadTo4(node);
    node.insert(node.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        PadTo4(node);
        node.insert(node.end(), child.begin(), child.end());
    }
    // Written last, when the size is known. It covers the padding before the value and between
    // children, but none after the last byte. Text(u"ProductName", u"Last") gives 6 + 24 = 30,
    // padded to 32, plus 10: 42.
    PutWord(node, 0, node.size());
    return node;
}

Bytes Text(const std::u16string& key, const std::u16string& text)
{
    return Node(key, Utf16(text + u'\0'), text.size() + 1, 1);
}

// The resource: a fixed part of 52 bytes, the translation, then the table.
Bytes Resource(const std::vector<Bytes>& values, std::size_t rootType = 0, std::size_t rootCount = 52)
{
    const Bytes translation = Node(u"VarFileInfo", {}, 0, 1, { Node(u"Translation", { 0x09, 0x04, 0xB0, 0x04 }, 4, 0) });
    const Bytes table = Node(u"StringFileInfo", {}, 0, 1, { Node(u"040904B0", {}, 0, 1, values) });
    // The root's value stays 52 bytes whatever its count and type say: 26 characters of 2 bytes
    // describe the same length as 52 binary bytes.
    return Node(u"VS_VERSION_INFO", Bytes(52, 0xEE), rootCount, rootType, { translation, table });
}

Bytes BlockOf(const Bytes& resource)
{
    Bytes block(2 * resource.size() + 4, 0);
    std::copy(resource.begin(), resource.end(), block.begin());
    return block;
}

// Where the text's UTF-16 bytes begin in the resource.
std::size_t PlaceOf(const Bytes& resource, const std::u16string& text)
{
    const Bytes bytes = Utf16(text);
    // Takes the first match, so the text must not occur earlier in the resource; one that is
    // absent gives the resource's size.
    return static_cast<std::size_t>(std::search(resource.begin(), resource.end(), bytes.begin(), bytes.end()) - resource.begin());
}

std::vector<Bytes> TwoValues()
{
    return { Text(u"CompanyName", u"Lengths"), Text(u"ProductName", u"Last") };
}

TEST(VersionBlock, WalkableOnlyWhereTheQueryStaysInsideTheNodes)
{
    const std::vector<Bytes> values = TwoValues();
    const Bytes whole = Resource(values);
    // The table's first value, at its key less the header.
    const std::size_t company = PlaceOf(whole, u"CompanyName") - 6;
    struct Case {
        const char* Name;
        Bytes Resource;
        bool Walkable;
    };
    // "Lengths" without its terminator is 14 bytes, so a count of 8 characters, 16 bytes, runs
    // past the node. From a child of length 0, a walk by lengths would not advance.
    std::vector<Case> cases = {
        { "as a resource compiler writes it", whole, true },
        { "a root of type 1 counting 26 characters", Resource(values, 1, 26), true },
        { "a root of type 2 counting 26", Resource(values, 2, 26), false },
        { "a root of type 0x20", Resource(values, 0x20), false },
        { "a value of type 2", Resource({ values[0], Node(u"ProductName", Utf16(u"Two"), 3, 2) }), false },
        { "a count past the value's node", Resource({ Node(u"CompanyName", Utf16(u"Lengths"), 8, 1), values[1] }), false },
        { "a binary count past its node", Resource({ Node(u"CompanyName", { 1, 2 }, 3, 0), values[1] }), false },
        { "a child of length 0", Resource({ values[0], Bytes(8, 0), values[1] }), false },
    };
    Bytes keyPastNode = whole;
    // 6 + 22 = 28 bytes end the node right after the last letter of "CompanyName", before the
    // key's terminator.
    PutWord(keyPastNode, company, 6 + 2 * 11);
    cases.push_back({ "a key that runs to its node's end", keyPastNode, false });
    Bytes valueShort = whole;
    PutWord(valueShort, company, 4);
    cases.push_back({ "a value shorter than its header", valueShort, false });
    Bytes rootOver = whole;
    // The block, twice the size and 4, still contains these 2 bytes, so its end alone would not
    // show the error.
    PutWord(rootOver, 0, whole.size() + 2);
    cases.push_back({ "a root 2 bytes past the resource", rootOver, false });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes block = BlockOf(c.Resource);
        EXPECT_EQ(version_block::Walkable(block.data(), block.size()), c.Walkable);
    }
    EXPECT_FALSE(version_block::Walkable(whole.data(), 3));
}

TEST(VersionBlock, ATextsRoomEndsWithItsValue)
{
    // "Next" is counted without the terminator that its node holds after it.
    const Bytes resource = Resource({ Text(u"CompanyName", u"Lengths"), Node(u"Comments", {}, 0, 1),
        Node(u"LegalCopyright", Utf16(std::u16string(u"Next") + u'\0'), 4, 1), Text(u"ProductName", u"Last") });
    const Bytes block = BlockOf(resource);
    ASSERT_TRUE(version_block::Walkable(block.data(), block.size()));
    // A copy lies at its original's offset plus the resource's size and 4. BlockOf leaves that
    // half zero, so the room has to follow from the nodes, not from text found there.
    const std::size_t copies = resource.size() + 4;
    const std::size_t lengths = PlaceOf(resource, u"Lengths");
    const std::size_t last = PlaceOf(resource, u"Last");
    // After "Comments" and its terminator, on the next 4-byte boundary.
    const std::size_t comments = PlaceOf(resource, u"Comments") + 2 * 9;
    // With a resource of n bytes, the copies fill n + 4 to 2n + 4: the offset behind them is the
    // block's end, and n + 2 falls in the 4-byte gap. "Lengths" has 8 units, 16 bytes, so 4 bytes
    // in leaves 12.
    const struct {
        const char* Name;
        std::size_t Offset;
        std::size_t Room;
    } cases[] = {
        { "the copy of a value, terminator counted", copies + lengths, 2 * 8 },
        { "the last value", copies + last, 2 * 5 },
        { "a value counted 0", copies + comments, 0 },
        { "a value counted without its terminator", copies + PlaceOf(resource, u"Next"), 2 * 4 },
        { "inside a value: to its node's end", copies + lengths + 4, 2 * 8 - 4 },
        { "the value in the resource itself", lengths, 2 * 8 },
        { "behind the root's copies", copies + resource.size(), 0 },
        { "the gap before the copies", resource.size() + 2, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(version_block::TextRoom(block.data(), block.size(), c.Offset), c.Room);
    }
}

} // namespace
