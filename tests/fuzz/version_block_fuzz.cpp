// The version block's check for any resource bytes, and where it bounds a
// value's copy. The input is a version resource; the block is what the
// platform gives for it: the resource, then as many bytes again and 4 more
// for the ANSI copies, cleared. A block that the check accepts is walked by a
// model of the platform's query (support/portable/version_block.h says how it walks),
// which trusts every length, count and terminator as the query does: every
// byte it reads must lie in the node that it reads, each text it converts in
// its own node, and the copy it writes in the block; the room that the check
// gives a copy holds the whole copy and nothing past the value's node. The
// mutator changes the nodes' types, counts, lengths and key terminators.
#include "support/portable/version_block.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kCopiesGap = 4;
// Enough paths to reach every value of a block that a resource compiler writes.
constexpr std::size_t kMostPaths = 64;

std::size_t AlignedTo4(std::size_t offset)
{
    return (offset + 3) & ~static_cast<std::size_t>(3);
}

char16_t Folded(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// The query over one block, reading only through Word, which requires that
// each byte lies in the node that the walk reads.
class QueryModel {
public:
    QueryModel(const std::uint8_t* block, std::size_t size)
        : Block(block)
        , Size(size)
        , RootLength(Word(0, 0, size))
    {
    }

    std::size_t Word(std::size_t at, std::size_t begin, std::size_t end) const
    {
        fuzz::Require(at >= begin && at + 2 <= end && end <= Size, "the query reads inside the node it reads");
        return static_cast<std::size_t>(Block[at]) | static_cast<std::size_t>(Block[at + 1]) << 8;
    }

    std::size_t End(std::size_t node) const { return node + Word(node, node, RootLength); }

    // Where the value begins: after the key, whose terminator the query looks for wherever it is.
    std::size_t Value(std::size_t node) const
    {
        std::size_t at = node + kHeaderSize;
        while (Word(at, node, End(node)) != 0)
            at += 2;
        return AlignedTo4(at + 2);
    }

    bool IsText(std::size_t node) const { return Word(node + 4, node, End(node)) != 0; }
    std::size_t Count(std::size_t node) const { return Word(node + 2, node, End(node)); }

    std::size_t FirstChild(std::size_t node) const
    {
        return Value(node) + AlignedTo4(Count(node) * (IsText(node) ? 2 : 1));
    }

    // The children as the query passes them: each after the one before it,
    // while it begins inside the parent; one of length 0 is the last.
    std::vector<std::size_t> Children(std::size_t parent) const
    {
        std::vector<std::size_t> children;
        const std::size_t end = End(parent);
        for (std::size_t child = FirstChild(parent); child < end; child = AlignedTo4(child + Word(child, parent, end))) {
            children.push_back(child);
            if (Word(child, parent, end) == 0)
                break;
        }
        return children;
    }

    // The key's units as far as the query compares them with `name`: up to
    // the first that differs, or through the terminator's place after it.
    bool KeyIs(std::size_t parent, std::size_t child, const std::u16string& name) const
    {
        const std::size_t end = End(parent);
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (Folded(static_cast<char16_t>(Word(child + kHeaderSize + 2 * i, parent, end))) != Folded(name[i]))
                return false;
        }
        return Word(child + kHeaderSize + 2 * name.size(), parent, end) == 0;
    }

    std::u16string Key(std::size_t node) const
    {
        std::u16string key;
        for (std::size_t at = node + kHeaderSize; Word(at, node, End(node)) != 0; at += 2)
            key.push_back(static_cast<char16_t>(Word(at, node, End(node))));
        return key;
    }

    // The node that the path of names finds, from the root: 0 when none (the root is never found).
    std::size_t Find(const std::vector<std::u16string>& path) const
    {
        std::size_t node = 0;
        for (const std::u16string& name : path) {
            // The query skips an empty name.
            if (name.empty())
                continue;
            std::size_t found = 0;
            for (std::size_t child : Children(node)) {
                if (KeyIs(node, child, name)) {
                    found = child;
                    break;
                }
            }
            if (!found)
                return 0;
            node = found;
        }
        return node;
    }

    // The ANSI copy of a text value: its count of units converted, each into
    // at most two bytes, into the room behind the root at the value's offset;
    // the conversion writes no more than the root's length less that offset.
    void CheckCopy(std::size_t node) const
    {
        const std::size_t value = Value(node);
        const std::size_t count = Count(node);
        // Nothing to convert: the query writes nothing, and the value may begin past its node.
        if (count == 0)
            return;
        std::size_t converted = 0;
        for (std::size_t i = 0; i < count; ++i)
            converted += Word(value + 2 * i, node, End(node)) < 0x80 ? 1 : 2;
        fuzz::Require(value <= RootLength && converted <= RootLength - value, "the copy fits the room the query gives it");
        const std::size_t copy = RootLength + kCopiesGap + value;
        fuzz::Require(copy + converted <= Size, "the copy lies in the block");
        const std::size_t room = version_block::TextRoom(Block, Size, copy);
        fuzz::Require(room >= converted, "the room holds the whole copy");
        fuzz::Require(value + room <= End(node), "the room ends inside the value's node");
    }

private:
    const std::uint8_t* Block;
    std::size_t Size;
    std::size_t RootLength;
};

// Every path of one to three names that the block's own keys make, at most kMostPaths.
// NOLINTNEXTLINE(misc-no-recursion): at most kQueriedDepth levels deep
void AddPaths(const QueryModel& query, std::size_t node, std::vector<std::u16string>& path,
    std::vector<std::vector<std::u16string>>& paths)
{
    for (std::size_t child : query.Children(node)) {
        if (paths.size() == kMostPaths || query.Word(child, node, query.End(node)) == 0)
            return;
        path.push_back(query.Key(child));
        paths.push_back(path);
        if (path.size() < static_cast<std::size_t>(version_block::kQueriedDepth))
            AddPaths(query, child, path, paths);
        path.pop_back();
    }
}

// The places of the nodes down to the values, as far as the bytes go: for the mutator.
// NOLINTNEXTLINE(misc-no-recursion): at most kQueriedDepth levels deep
void NodePlaces(const std::uint8_t* data, std::size_t node, std::size_t end, int depth,
    std::vector<std::size_t>& places)
{
    auto word = [&](std::size_t at) {
        return static_cast<std::size_t>(data[at]) | static_cast<std::size_t>(data[at + 1]) << 8;
    };
    if (node + kHeaderSize > end || places.size() == kMostPaths)
        return;
    places.push_back(node);
    const std::size_t nodeEnd = node + word(node) < end ? node + word(node) : end;
    std::size_t at = node + kHeaderSize;
    while (at + 2 <= nodeEnd && word(at) != 0)
        at += 2;
    if (depth == version_block::kQueriedDepth || at + 2 > nodeEnd)
        return;
    std::size_t child = AlignedTo4(AlignedTo4(at + 2) + word(node + 2) * (word(node + 4) != 0 ? 2 : 1));
    while (child + kHeaderSize <= nodeEnd && word(child) != 0) {
        NodePlaces(data, child, nodeEnd, depth + 1, places);
        child = AlignedTo4(child + word(child));
    }
}

void SetWord(std::uint8_t* data, std::size_t at, std::size_t value)
{
    data[at] = static_cast<std::uint8_t>(value);
    data[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFF)
        return 0;
    // Exactly the block's bytes: AddressSanitizer reports any read beyond them.
    const std::size_t blockSize = 2 * size + kCopiesGap;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[blockSize]());
    if (size)
        std::memcpy(block.get(), data, size);

    const bool walkable = version_block::Walkable(block.get(), blockSize);
    for (std::size_t offset = 0; offset <= blockSize; ++offset) {
        const std::size_t room = version_block::TextRoom(block.get(), blockSize, offset);
        if (walkable)
            fuzz::Require(offset + room <= blockSize, "a text's room ends inside the block");
    }
    if (!walkable)
        return 0;
    fuzz::Require(block[4] < 0x20, "a block of the other layout is refused");

    const QueryModel query(block.get(), blockSize);
    std::vector<std::vector<std::u16string>> paths;
    std::vector<std::u16string> path;
    AddPaths(query, 0, path, paths);
    paths.push_back({ u"StringFileInfo", u"040904B0", u"CompanyName" });
    paths.push_back({ u"VarFileInfo", u"Translation" });
    for (const auto& names : paths) {
        const std::size_t node = query.Find(names);
        if (node != 0 && query.IsText(node))
            query.CheckCopy(node);
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed)
{
    std::minstd_rand random(seed);
    std::vector<std::size_t> places;
    if (size >= kHeaderSize)
        NodePlaces(data, 0, size, 0, places);
    if (places.empty() || random() % 4 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    const std::size_t node = places[random() % places.size()];
    // Values that the check and the query read differently, or that lie at a bound.
    static constexpr std::size_t kTypes[] = { 0, 1, 2, 0x20, 0x100, 0xFFFF };
    static constexpr std::size_t kCounts[] = { 0, 1, 2, 4, 26, 52, 0x7FFF, 0xFFFF };
    const std::size_t length = static_cast<std::size_t>(data[node]) | static_cast<std::size_t>(data[node + 1]) << 8;
    switch (random() % 5) {
    case 0:
        SetWord(data, node + 4, kTypes[random() % (sizeof kTypes / sizeof kTypes[0])]);
        break;
    case 1:
        SetWord(data, node + 2, kCounts[random() % (sizeof kCounts / sizeof kCounts[0])]);
        break;
    case 2: {
        const std::size_t count = static_cast<std::size_t>(data[node + 2]) | static_cast<std::size_t>(data[node + 3]) << 8;
        SetWord(data, node + 2, count + 1 + random() % 8 - 4);
        break;
    }
    case 3:
        SetWord(data, node, length + 1 + random() % 16 - 8);
        break;
    default:
        // The key's terminator, or a unit of it, becomes a letter.
        for (std::size_t at = node + kHeaderSize; at + 2 <= size; at += 2) {
            if ((data[at] == 0 && data[at + 1] == 0) || random() % 8 == 0) {
                SetWord(data, at, 'A');
                break;
            }
        }
        break;
    }
    return size;
}
