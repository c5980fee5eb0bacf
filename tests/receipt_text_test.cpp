#include "logic/receipt_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/receipt_cases.h"

namespace {

// The text, its terminator and canary bytes that must survive the call.
constexpr int kCanaryBytes = 16;
constexpr char kCanary = '\xA5';

TEST(RemoveEmptySenderLine, LeavesExactlyTheExpectedBytes)
{
    for (const ReceiptCase& c : ReceiptCases()) {
        SCOPED_TRACE(c.Name);
        std::vector<char> buffer(c.Text.begin(), c.Text.end());
        buffer.push_back('\0');
        buffer.insert(buffer.end(), kCanaryBytes, kCanary);

        bool removed = receipt::RemoveEmptySenderLine(buffer.data());

        EXPECT_EQ(removed, c.Text != c.Expected);
        EXPECT_EQ(std::string(buffer.data()), c.Expected);
        for (size_t i = c.Text.size() + 1; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kCanary) << "byte " << i << " past the terminator was written";
    }
}

} // namespace
