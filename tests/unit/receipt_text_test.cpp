#include "logic/portable/receipt_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "tests/common/canary_text.h"
#include "tests/common/receipt_cases.h"
#include "tools/model/receipt_model.h"

namespace {

TEST(RemoveEmptySenderLine, LeavesExactlyTheExpectedBytes)
{
    for (const ReceiptCase& c : ReceiptCases()) {
        SCOPED_TRACE(c.Name);
        CanaryText buffer(c.Text);

        bool removed = receipt::RemoveEmptySenderLine(buffer.Data());

        EXPECT_EQ(model::Rewrite(c.Text), c.Expected) << "the model the fuzz target holds the rewrite against";
        EXPECT_EQ(removed, c.Text != c.Expected);
        EXPECT_EQ(buffer.Text(), c.Expected);
        EXPECT_EQ(buffer.WrittenPastTheText(), "");
    }
}

using ScanFunction = receipt::Findings (*)(const char*);

struct ScanPath {
    const char* Name;
    ScanFunction Scan;
};

const std::vector<ScanPath>& ScanPaths()
{
    static const std::vector<ScanPath> paths = {
        { "bytes", &receipt::ScanBytes },
#if ORVANE_RECEIPT_SSE2
        { "sse2", &receipt::ScanSse2 },
#endif
        { "default", receipt::ChosenPath().Scan },
    };
    return paths;
}

// Past the terminator: an empty sender line after an LF, and both markers'
// last bytes, which a scan that looked beyond the text would find there or
// take to complete a marker at the text's end.
constexpr char kTempting[] = "\nSender: <>\r\nSubject: Read Receipt foror>";

// What the search reports, against the model's offsets.
void ExpectFindings(const receipt::Findings& found, const model::Findings& expected)
{
    EXPECT_EQ(found.SenderLine, expected.Line.Begin);
    EXPECT_EQ(found.SenderLineEnd, expected.Line.End);
    EXPECT_EQ(found.Receipt, expected.Receipt);
    EXPECT_EQ(found.HeaderEnd, expected.HeaderEnd);
    EXPECT_EQ(found.Terminator, expected.Terminator);
}

// Every path finds what the model finds, with the text starting at each
// offset of a 64-byte-aligned buffer, so that its start and its terminator
// fall on every lane of a block.
void ExpectScansFind(const std::string& text)
{
    const model::Findings expected = model::Find(text);
    constexpr size_t kAlignment = 64;
    std::vector<char> storage(text.size() + 3 * kAlignment + sizeof kTempting);
    const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
    char* aligned = storage.data() + (kAlignment - base % kAlignment) % kAlignment;
    for (size_t offset = 0; offset < kAlignment; ++offset) {
        char* start = aligned + offset;
        std::memcpy(start, text.data(), text.size());
        start[text.size()] = '\0';
        std::memcpy(start + text.size() + 1, kTempting, sizeof kTempting);
        for (const ScanPath& path : ScanPaths()) {
            SCOPED_TRACE(testing::Message() << path.Name << " at offset " << offset);
            ExpectFindings(path.Scan(start), expected);
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST(ReceiptScan, FindsTheFirstMarkersOfEveryCase)
{
    for (const ReceiptCase& c : ReceiptCases()) {
        SCOPED_TRACE(c.Name);
        ExpectScansFind(c.Text);
    }
}

TEST(ReceiptScan, FindsMarkersAcrossBlockBoundaries)
{
    // Base64 holds no blank and no line end; the markers, lines and their
    // near-matches stand at every offset around the 16- and 64-byte boundaries.
    const std::string filler(80, 'Q');
    const std::vector<std::string> pieces = {
        // clang-format off
        receipt::kSenderMarker, receipt::kReceiptMarker, "\nSender: <>\n", "\r\nSender: <> \t\r\n", "\nSender: <>",
        "\nSender: <>\r", "\nSender: <", "\nSender: <>x", "\nX-Sender: <>\r\n", "Subject: Read Receipt fo",
        "Subject: Read Receipt fox", " ", "\n", "\n  >", "\r\n", "\n\n", "\r\n\r\n", "\n\r\n", "\n\r", "\n \n", "\n\t\r\n",
        "\n\r\r\n",
        // clang-format on
    };
    for (const std::string& piece : pieces) {
        for (size_t at = 0; at <= filler.size(); ++at) {
            SCOPED_TRACE(testing::Message() << '"' << piece << "\" at " << at);
            const std::string text = filler.substr(0, at) + piece + filler.substr(at);
            ExpectScansFind(text);
            ExpectScansFind(text + receipt::kReceiptMarker);
            ExpectScansFind(std::string("Sender: <>\n") + text);
            ExpectScansFind(filler.substr(0, at) + piece);
            // Whether the sender line after it is still the header's.
            ExpectScansFind(std::string(receipt::kReceiptMarker) + text + "\nSender: <>\n");
        }
    }
}

// Bytes without a space that hold, every 11 bytes, two letters 10 apart that
// differ in case only, as base64 often does: the receipt search's pair
// filter lets every cache line of them through, and then, with no space in
// its tail, hands over to the space filter.
std::string PairedFiller(size_t size)
{
    std::string filler;
    while (filler.size() < size)
        filler += "QQQQQQQQQQq";
    return filler.substr(0, size);
}

TEST(ReceiptScan, FindsMarkersAtEveryDistanceFromALoneSpace)
{
    // The receipt search's space filter skips cache lines without a space:
    // a space, then the marker at every distance around the cache lines
    // after it, so that the marker's own space falls on every lane, some in
    // the cache line before. The receipt search runs only after an empty
    // sender line, so one stands in front. The sender line after a space is
    // the header's walk's, which looks at no space.
    struct Placed {
        std::string Front;
        std::string Marker;
    };
    for (const Placed& placed : { Placed { "", "\nSender: <>\r\n" }, Placed { "Sender: <>\r\n", "Subject: Read Receipt for" } }) {
        for (size_t gap = 0; gap <= 80; ++gap) {
            SCOPED_TRACE(testing::Message() << '"' << placed.Marker << "\" " << gap << " bytes after a space");
            ExpectScansFind(placed.Front + PairedFiller(100) + " " + PairedFiller(gap) + placed.Marker + PairedFiller(100));
        }
    }
}

TEST(ReceiptScan, TakesNoMarkerWithAnInnerByteChanged)
{
    // Each byte of either marker but its first and last, which the filters
    // and the first test look at, changed: no marker, so the text stays.
    const std::string senderLine = "Sender: <>\r\n";
    const std::string receiptLine = "Subject: Read Receipt for x\r\n";
    for (const bool inSender : { true, false }) {
        const std::string& line = inSender ? senderLine : receiptLine;
        const size_t markerLength = inSender ? 10 : 25;
        for (size_t at = 1; at + 1 < markerLength; ++at) {
            std::string changed = line;
            changed[at] = static_cast<char>(changed[at] + 1);
            SCOPED_TRACE(testing::Message() << '"' << changed << '"');
            const std::string text = inSender ? changed + receiptLine : senderLine + PairedFiller(70) + changed;
            ExpectScansFind(text);
            std::string rewritten = text;
            EXPECT_FALSE(receipt::RemoveEmptySenderLine(&rewritten[0]));
            EXPECT_EQ(rewritten, text);
        }
    }
}

TEST(ReceiptScan, FindsMarkersAfterLongRunsOfNearMatches)
{
    for (const std::string nearMatch : { "Sender: <", "Subject: Read Receipt fo", "Sender: <\r\nSubject: Read Receipt fo\r\n",
             "X-Sender: <>\r\n", "Sender: <>x\r\n", "\n  >" }) {
        SCOPED_TRACE(nearMatch);
        std::string run;
        while (run.size() < 4096)
            run += nearMatch;
        ExpectScansFind(run);
        ExpectScansFind(run + "\nSender: <>\n" + run + receipt::kReceiptMarker + run);
        ExpectScansFind(run + receipt::kReceiptMarker + "\r\n" + receipt::kSenderMarker);
    }
}

TEST(ReceiptScan, FindsLinesWhereTheWalkChangesStride)
{
    // The header's walk takes another stride where the lines grow dense or
    // sparse: short lines, then a line to find or a long line, with the
    // short run's length stepping through several cache lines, so that the
    // change falls on every lane, after an LF on a cache line's last lane too.
    const std::string longLine = "X-Note: " + std::string(150, '.') + "\r\n";
    for (const std::string shortLine : { "Cc: ab\r\n", "X-Sender: <>\r\n", "To: b\n" }) {
        for (size_t lines = 0; lines * shortLine.size() < 1300; lines += 1 + 4 * (lines > 40 && lines * shortLine.size() < 1000)) {
            SCOPED_TRACE(testing::Message() << lines << " lines \"" << shortLine << '"');
            std::string run;
            for (size_t i = 0; i < lines; ++i)
                run += shortLine;
            ExpectScansFind(run + "Sender: <>\r\n" + receipt::kReceiptMarker);
            ExpectScansFind(run + "\r\nSender: <>\r\n");
            ExpectScansFind(run + longLine + run + "Sender: <>\n" + receipt::kReceiptMarker);
        }
    }
}

TEST(ReceiptScan, AgreesOnRandomTexts)
{
    // Texts made of marker fragments, so that near-matches and matches are
    // frequent and land at every alignment.
    const std::vector<std::string> fragments = {
        receipt::kSenderMarker, receipt::kReceiptMarker, "Sender: <", "Subject: Read Receipt fo",
        ":", ">", "or", " ", "\t", "r", "\r\n", "\n", "\r", "Sender", "Subject: ", "\x82\xa0", "AbC+/9",
        "\nSender: <>\r\n", "\r\n\r\n", "\n\n"
    };
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): the same texts on every run, so that a failure repeats.
    std::mt19937 random(20261218);
    for (int i = 0; i < 300; ++i) {
        std::string text;
        const size_t pieces = random() % 40;
        for (size_t p = 0; p < pieces; ++p) {
            const std::string& fragment = fragments[random() % fragments.size()];
            // Now and then only part of a fragment: a marker cut anywhere.
            text += random() % 4 ? fragment : fragment.substr(0, random() % (fragment.size() + 1));
        }
        SCOPED_TRACE(testing::Message() << "random text " << i << ": " << text);
        ExpectScansFind(text);
    }
}

#if ORVANE_RECEIPT_SSE2
TEST(MoveTailSse2, MovesEveryTailDownWithItsTerminatorAndWritesNothingElse)
{
    // Tails of every length around a few blocks, from every lane of a block,
    // moved down by a sender line's length and by more: every byte before
    // the destination and past the terminator's new place stays as it was.
    constexpr size_t kAlignment = 64;
    constexpr size_t kSize = 4 * kAlignment;
    std::vector<char> storage(kSize + kAlignment);
    const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
    char* aligned = storage.data() + (kAlignment - base % kAlignment) % kAlignment;
    for (const size_t distance : { size_t { 12 }, size_t { 14 }, size_t { 70 } }) {
        for (size_t from = distance; from < distance + 16; ++from) {
            for (size_t length = 0; from + length < 3 * kAlignment; ++length) {
                SCOPED_TRACE(testing::Message() << "from " << from << ", " << length << " bytes, down by " << distance);
                std::memset(aligned, kCanary, kSize);
                for (size_t i = 0; i < length; ++i)
                    aligned[from + i] = static_cast<char>('a' + i % 26);
                aligned[from + length] = '\0';
                const std::string before(aligned, kSize);
                const size_t to = from - distance;
                receipt::MoveTailSse2(aligned + to, aligned + from);
                ASSERT_EQ(std::string(aligned + to), before.substr(from, length));
                for (size_t i = 0; i < kSize; ++i) {
                    if (i < to || i > to + length) {
                        ASSERT_EQ(aligned[i], before[i]) << "byte " << i << " outside the moved tail was written";
                    }
                }
            }
        }
    }
}
#endif

// A page with an inaccessible page on each side: a read before the first
// byte or after the last one faults.
class GuardedPage {
public:
    GuardedPage()
    {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        Size = info.dwPageSize;
        Region = static_cast<char*>(VirtualAlloc(nullptr, 3 * Size, MEM_RESERVE, PAGE_NOACCESS));
        if (Region)
            VirtualAlloc(Region + Size, Size, MEM_COMMIT, PAGE_READWRITE);
#else
        Size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* region = mmap(nullptr, 3 * Size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        Region = region == MAP_FAILED ? nullptr : static_cast<char*>(region);
        if (Region)
            mprotect(Region + Size, Size, PROT_READ | PROT_WRITE);
#endif
    }
    ~GuardedPage()
    {
#ifdef _WIN32
        VirtualFree(Region, 0, MEM_RELEASE);
#else
        munmap(Region, 3 * Size);
#endif
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool Ready() const { return Region != nullptr; }
    char* Begin() const { return Region + Size; }
    char* End() const { return Region + 2 * Size; }

private:
    char* Region;
    size_t Size;
};

// The text fills the page up to the terminator, on each lane of the page's
// last 64-byte line, and its first byte is the page's first: a read on
// either side of the text's lines faults. `head` opens the text and `tail`
// ends it.
void ExpectScansStayOnThePage(const std::string& head, const std::string& tail)
{
    constexpr size_t kLine = 64;
    GuardedPage page;
    ASSERT_TRUE(page.Ready());
    for (size_t lane = 0; lane < kLine; ++lane) {
        char* terminator = page.End() - kLine + lane;
        std::memset(page.Begin(), 'Q', static_cast<size_t>(terminator - page.Begin()));
        std::memcpy(page.Begin(), head.data(), head.size());
        std::memcpy(terminator - tail.size(), tail.data(), tail.size());
        *terminator = '\0';
        const std::string text(page.Begin());
        for (const ScanPath& path : ScanPaths()) {
            SCOPED_TRACE(testing::Message() << path.Name << ", terminator on lane " << lane);
            ExpectFindings(path.Scan(page.Begin()), model::Find(text));
        }
        SCOPED_TRACE(testing::Message() << "rewrite, terminator on lane " << lane);
        EXPECT_EQ(receipt::RemoveEmptySenderLine(page.Begin()), text != model::Rewrite(text));
        EXPECT_EQ(std::string(page.Begin()), model::Rewrite(text));
    }
}

TEST(ReceiptScan, ReadsNothingPastTheTerminatorsLine)
{
    const std::string receiptLine = std::string(receipt::kReceiptMarker) + "\r\n";
    // No empty sender line: the header's walk reaches the terminator.
    ExpectScansStayOnThePage("", "Sender: <\r\n" + receiptLine + "X-Sender: <");
    // An empty sender line first: the receipt search reaches the terminator,
    // through a text without spaces, through one dense with them, or to a
    // marker that ends there.
    ExpectScansStayOnThePage("Sender: <>\r\n", "");
    ExpectScansStayOnThePage("Sender: <>\r\n", " Subject: Read Receipt fo Subject: Read Receipt fo Read Receipt fo");
    ExpectScansStayOnThePage("Sender: <>\r\n", receipt::kReceiptMarker);
    // The sender line found last, at the very end.
    ExpectScansStayOnThePage(receiptLine, "\r\nSender: <>\r\n");
    ExpectScansStayOnThePage(receiptLine, "\r\nSender: <> \r");
    ExpectScansStayOnThePage(receiptLine, "\r\nSender: <>");
    // Both found at the start: then only the terminator is sought.
    ExpectScansStayOnThePage("Sender: <>\r\n" + receiptLine, "");
    ExpectScansStayOnThePage(receiptLine + "Sender: <>\n", "\r\n");
}

// The header's end, on each lane of the page's last line, with the body
// running on into the inaccessible page: a search that read further than the
// header's end, or a rewrite that sought the terminator, would fault.
TEST(ReceiptScan, ReadsNothingPastTheHeadersEnd)
{
    constexpr size_t kLine = 64;
    struct EmptyLine {
        std::string Ending;
        size_t LineAt;
    };
    const std::string head = std::string(receipt::kReceiptMarker) + "\r\nX-Sender: <>\r\n";
    GuardedPage page;
    ASSERT_TRUE(page.Ready());
    for (const EmptyLine& empty : { EmptyLine { "\r\n\r\n", 2 }, EmptyLine { "\n\n", 1 }, EmptyLine { "\n\r\n", 1 } }) {
        for (size_t lane = 0; lane < kLine; ++lane) {
            char* ending = page.End() - kLine + lane + 1 - empty.Ending.size();
            std::memset(page.Begin(), 'Q', static_cast<size_t>(page.End() - page.Begin()));
            std::memcpy(page.Begin(), head.data(), head.size());
            empty.Ending.copy(ending, empty.Ending.size());
            model::Findings expected;
            expected.HeaderEnd = static_cast<size_t>(ending - page.Begin()) + empty.LineAt;
            for (const ScanPath& path : ScanPaths()) {
                SCOPED_TRACE(testing::Message() << path.Name << ", empty line \"" << empty.Ending << "\" ending on lane " << lane);
                ExpectFindings(path.Scan(page.Begin()), expected);
            }
            EXPECT_FALSE(receipt::RemoveEmptySenderLine(page.Begin()));
        }
    }
}

} // namespace
