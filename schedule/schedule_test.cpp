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
