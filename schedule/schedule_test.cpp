#include "schedule/schedule.h"

#include <gtest/gtest.h>

namespace schedule {
namespace {

std::vector<std::string> echo(const Schedule& schedule) {
    std::vector<std::string> lines;
    for (const ScheduleEntry& entry : schedule.accepted) {
        lines.push_back(echoLine(entry));
    }
    return lines;
}

TEST(Schedule, ParsesColumnsAndEchoesEveryAcceptedLine) {
    Schedule schedule = parseSchedule(
        "1 137.62 CAP1 2\n"
        "5 433.92 CAP2\r\n"
        "\n"
        "   # a comment after leading spaces\n"
        "#1 100 HIDDEN\n"
        "1\t137.5\tTABS\n"          // one token: skipped
        "7 146.0123\n"              // two columns: skipped
        "1 abc BADFREQ\n"
        "1 137.5 ZERORATE 0\n"
        "1 137.5 NOTE # remark\n"   // "#" is the fourth column
        "9 1 CAP1 3 extra columns\n"
        "\t 2 \t137.5 TABBED \t\n"  // a tab inside the second token still parses
        "1 2 LAST");                // no final line end
    EXPECT_EQ(echo(schedule), (std::vector<std::string>{
                                  "CAP1: 137.62 MHz @ 2 Msps",
                                  "CAP2: 433.92 MHz @ 1 Msps",
                                  "BADFREQ: 0 MHz @ 1 Msps",
                                  "ZERORATE: 137.5 MHz @ 0 Msps",
                                  "NOTE: 137.5 MHz @ 0 Msps",
                                  "CAP1: 1 MHz @ 3 Msps",
                                  "TABBED: 137.5 MHz @ 1 Msps",
                                  "LAST: 2 MHz @ 1 Msps",
                              }));
    EXPECT_EQ(schedule.table.size(), 7u);
    // The later CAP1 line replaced every field of the earlier one.
    const ScheduleEntry* cap1 = findEntry(schedule.table, "CAP1");
    ASSERT_NE(cap1, nullptr);
    EXPECT_EQ(cap1->firstNumber, 9.0);
    EXPECT_EQ(cap1->frequencyMHz, 1.0);
    EXPECT_EQ(cap1->sampleRateMsps, 3.0);
    EXPECT_EQ(findEntry(schedule.table, "TABBED")->firstNumber, 2.0);
}

TEST(Schedule, EmptyAndCommentOnlyFilesGiveAnEmptyTable) {
    for (const char* text : {"", "\n\n", "# one\n  # two\n\t\n"}) {
        Schedule schedule = parseSchedule(text);
        EXPECT_TRUE(schedule.table.empty()) << text;
        EXPECT_TRUE(schedule.accepted.empty()) << text;
    }
}

TEST(Schedule, LookupIsExactAndCaseSensitive) {
    Schedule schedule = parseSchedule("1 137.5 abc\n1 100 pass-a\n");
    EXPECT_NE(findEntry(schedule.table, "abc"), nullptr);
    EXPECT_EQ(findEntry(schedule.table, "ABC"), nullptr);
    EXPECT_EQ(findEntry(schedule.table, "ab"), nullptr);
    EXPECT_EQ(findEntry(schedule.table, "pass"), nullptr);
    EXPECT_EQ(findEntry(schedule.table, "pass-a")->frequencyMHz, 100.0);
}

TEST(Schedule, BytesOutsideAsciiStayInNames) {
    std::string text = "1 2 caf\xc3\xa9\n1 3 a\rb\n1 4 nul";
    text += '\0';
    text += "x\n";
    Schedule schedule = parseSchedule(text);
    EXPECT_NE(findEntry(schedule.table, "caf\xc3\xa9"), nullptr);
    EXPECT_NE(findEntry(schedule.table, "a\rb"), nullptr);  // a lone CR does not end a line
    EXPECT_NE(findEntry(schedule.table, std::string("nul\0x", 5)), nullptr);
}

}  // namespace
}  // namespace schedule

namespace schedule {
namespace {

// Hostile schedules: whatever the bytes, the loader follows its line rules without crashing.
TEST(HostileSchedule, BinaryNoiseFollowsTheLineRules) {
    std::string noise;
    std::uint32_t state = 12345;
    for (int i = 0; i < 1 << 20; ++i) {
        state = state * 1103515245 + 12345;
        noise += static_cast<char>(state >> 23);
    }
    Schedule schedule = parseSchedule(noise);
    EXPECT_FALSE(schedule.accepted.empty());
    for (const ScheduleEntry& entry : schedule.accepted) {
        EXPECT_FALSE(entry.name.empty());
        EXPECT_EQ(entry.name.find_first_of(" \n"), std::string::npos);
        EXPECT_NE(findEntry(schedule.table, entry.name), nullptr);
    }
}

TEST(HostileSchedule, HugeLinesAndManyLines) {
    // A 10 MB line: only its first four columns matter.
    std::string huge = "1 137.5 big 2 " + std::string(10'000'000, 'x') + " y z\n";
    Schedule one = parseSchedule(huge);
    ASSERT_EQ(one.accepted.size(), 1u);
    EXPECT_EQ(echoLine(one.accepted[0]), "big: 137.5 MHz @ 2 Msps");
    EXPECT_EQ(parseSchedule(std::string(10'000'000, ' ') + "1 2").accepted.size(), 0u);

    std::string many;
    for (int i = 0; i < 1'000'000; ++i) {
        many += "1 137.5 c" + std::to_string(i % 1000) + " 2\n";
    }
    Schedule lines = parseSchedule(many);
    EXPECT_EQ(lines.accepted.size(), 1'000'000u);
    EXPECT_EQ(lines.table.size(), 1000u);
}

TEST(HostileSchedule, CarriageReturnsAloneDoNotEndLines) {
    // Old Mac line ends make one line: its third column runs into the next record.
    Schedule schedule = parseSchedule("1 137.5 A 2\r1 146 B 3\r");
    ASSERT_EQ(schedule.accepted.size(), 1u);
    EXPECT_EQ(schedule.accepted[0].name, "A");
    EXPECT_EQ(schedule.accepted[0].sampleRateMsps, 2.0);  // "2\r1" reads as 2
}

}  // namespace
}  // namespace schedule
