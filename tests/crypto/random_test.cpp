#include "crypto/random.h"
#include "support/hex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RandomBytes, FillsExactlyTheLengthAsked) {
    std::vector<unsigned char> first(1000, 0);
    std::vector<unsigned char> second(1000, 0);
    first.push_back(0xee);
    EXPECT_EQ(RandomBytes(first.data(), 1000), first.data());
    RandomBytes(second.data(), 1000);
    EXPECT_EQ(first.back(), 0xee);
    first.pop_back();
    // Two 8000-bit draws that agree, or a zero run of 64 bytes, mean no randomness at all.
    EXPECT_NE(ToHex(first), ToHex(second));
    EXPECT_EQ(ToHex(first).find(std::string(128, '0')), std::string::npos);
}

TEST(RandomBytes, NonPositiveLengthWritesNothing) {
    unsigned char buffer[4] = {1, 2, 3, 4};
    RandomBytes(buffer, 0);
    RandomBytes(buffer, -5);
    EXPECT_EQ(ToHex(buffer, 4), "01020304");
}

} // namespace
