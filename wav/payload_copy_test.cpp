#include "wav/payload_copy.h"

#include <gtest/gtest.h>

namespace wav {
namespace {

constexpr std::uint64_t MIB = 1024 * 1024;

TEST(ProgressDots, FollowTheFourKilobyteBlockCounter) {
    struct Case {
        std::uint64_t total;
        std::uint64_t dots;
    } cases[] = {
        {1, 1},         // one read of 1 byte while the counter reaches 1
        {2, 0},         // counter 1, read 2
        {4096, 0},      // one full block
        {4096 + 2, 1},  // the second read returns 2 while the counter reaches 2
        {4096 + 3, 0},
        {16 * MIB, 1},
        {16 * MIB + 1, 2},  // the counter restarts at 0, so a final byte counts again
        {32 * MIB, 2},
        {16 * MIB + 4096 * 5 + 6, 2},
        {16 * MIB + 4096 * 5 + 7, 1},
        {std::uint64_t{5} << 32, 1280},  // RF64 lengths count on the same rule
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressDotsDue(c.total, c.total), c.dots) << c.total;
    }
}

TEST(ProgressDots, FullBlockDotsAreDueAsTheCopyPassesThem) {
    const std::uint64_t total = 40 * MIB + 1;
    EXPECT_EQ(progressDotsDue(0, total), 0u);
    EXPECT_EQ(progressDotsDue(16 * MIB - 1, total), 0u);
    EXPECT_EQ(progressDotsDue(16 * MIB, total), 1u);
    EXPECT_EQ(progressDotsDue(40 * MIB, total), 2u);
    // 40 MiB is 10240 blocks, 2048 past the last dot: the final 1-byte block does not match.
    EXPECT_EQ(progressDotsDue(total, total), 2u);
}

}  // namespace
}  // namespace wav
