/*
 * Feeds the schedule reader text and bytes held in memory and checks what comes out: the list of
 * accepted lines, the table keyed by name and the echoed text. Small schedules fix the line rules
 * first, then noise, huge inputs and lone carriage returns press on the same rules. The last tests
 * cover the decoding step that turns file bytes into UTF-8 ahead of the parser, and finally run
 * both steps in sequence.
 */
#include "schedule/schedule.h"

#include <gtest/gtest.h>

namespace schedule {
namespace {

// Goes through the accepted list and not the table, so that file order and replaced duplicates
// stay visible.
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
        "1\t137.5\tTABS\n"  // one token: skipped
        "7 146.0123\n"      // two columns: skipped
        "1 abc BADFREQ\n"
        "1 137.5 ZERORATE 0\n"
        "1 137.5 NOTE # remark\n"  // "#" is the fourth column
        "9 1 CAP1 3 extra columns\n"
        "\t 2 \t137.5 TABBED \t\n"  // a tab inside the second token still parses
        "1 145,5 COMMA 1,024\n"     // a decimal comma, as a comma locale types it
        "1 2 LAST");                // no final line end
    // An unreadable number does not reject a line: "abc" gives frequency 0, and "#" as the fourth
    // column gives rate 0. The default rate of 1 applies only where that column is absent, which
    // is why ZERORATE keeps its 0.
    EXPECT_EQ(echo(schedule), (std::vector<std::string>{
                                  "CAP1: 137.62 MHz @ 2 Msps",
                                  "CAP2: 433.92 MHz @ 1 Msps",
                                  "BADFREQ: 0 MHz @ 1 Msps",
                                  "ZERORATE: 137.5 MHz @ 0 Msps",
                                  "NOTE: 137.5 MHz @ 0 Msps",
                                  "CAP1: 1 MHz @ 3 Msps",
                                  "TABBED: 137.5 MHz @ 1 Msps",
                                  "COMMA: 145.5 MHz @ 1.024 Msps",
                                  "LAST: 2 MHz @ 1 Msps",
                              }));
    // Nine lines were accepted, but CAP1 stands twice, leaving eight names.
    EXPECT_EQ(schedule.table.size(), 8u);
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
    // "ab" begins "abc", and "pass" begins "pass-a"; a prefix must not count as a match.
    EXPECT_EQ(findEntry(schedule.table, "ab"), nullptr);
    EXPECT_EQ(findEntry(schedule.table, "pass"), nullptr);
    EXPECT_EQ(findEntry(schedule.table, "pass-a")->frequencyMHz, 100.0);
}

TEST(Schedule, BytesOutsideAsciiStayInNames) {
    std::string text = "1 2 caf\xc3\xa9\n1 3 a\rb\n1 4 nul";
    // Appended separately, because a string built from a plain literal would end at the NUL.
    text += '\0';
    text += "x\n";
    Schedule schedule = parseSchedule(text);
    EXPECT_NE(findEntry(schedule.table, "caf\xc3\xa9"), nullptr);
    EXPECT_NE(findEntry(schedule.table, "a\rb"), nullptr);  // a lone CR does not end a line
    // The explicit length of 5 carries the NUL and the "x" after it into the key.
    EXPECT_NE(findEntry(schedule.table, std::string("nul\0x", 5)), nullptr);
}

}  // namespace
}  // namespace schedule

namespace schedule {
namespace {

// Hostile schedules: whatever the bytes, the loader follows its line rules without crashing.
TEST(HostileSchedule, BinaryNoiseFollowsTheLineRules) {
    std::string noise;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (int i = 0; i < 1 << 20; ++i) {
        state = state * 1103515245 + 12345;
        // The shift leaves nine bits and the cast keeps the lower eight, bits 23 to 30 of the
        // state; the low bits of such a generator repeat with short periods.
        noise += static_cast<char>(state >> 23);
    }
    Schedule schedule = parseSchedule(noise);
    EXPECT_FALSE(schedule.accepted.empty());
    for (const ScheduleEntry& entry : schedule.accepted) {
        EXPECT_FALSE(entry.name.empty());
        // Tabs and carriage returns are not excluded: only a space separates columns and only LF
        // ends a line, so both may stand inside a name.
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
    // Trimming removes the ten million spaces and leaves two columns, one too few for an entry.
    EXPECT_EQ(parseSchedule(std::string(10'000'000, ' ') + "1 2").accepted.size(), 0u);

    std::string many;
    for (int i = 0; i < 1'000'000; ++i) {
        // The remainder gives 1000 names, each used a thousand times: the accepted list keeps
        // every line while the table keeps one entry per name.
        many += "1 137.5 c" + std::to_string(i % 1000) + " 2\n";
    }
    Schedule lines = parseSchedule(many);
    EXPECT_EQ(lines.accepted.size(), 1'000'000u);
    EXPECT_EQ(lines.table.size(), 1000u);
}

TEST(HostileSchedule, CarriageReturnsAloneDoNotEndLines) {
    // Old Mac line ends make one line: its third column runs into the next record.
    Schedule schedule = parseSchedule("1 137.5 A 2\r1 146 B 3\r");
    // The columns are "1", "137.5", "A" and "2\r1"; the rest lies past the fourth and is ignored,
    // so B gives no entry.
    ASSERT_EQ(schedule.accepted.size(), 1u);
    EXPECT_EQ(schedule.accepted[0].name, "A");
    EXPECT_EQ(schedule.accepted[0].sampleRateMsps, 2.0);  // "2\r1" reads as 2
}

// Stands in for a code page in which byte FC is "ü", as in Windows-1252.
std::optional<std::string> latin1(std::string_view line) {
    std::string text;
    for (char c : line) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Two UTF-8 bytes hold the eight bits: FC gives C0 | 3 = C3 here and 80 | 3C = BC
            // below.
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

TEST(DecodeScheduleText, ByteOrderMarksAndCodePages) {
    using namespace std::string_literals;
    // The "s" suffix keeps the NUL bytes inside the UTF-16 literals, and splitting them stops a
    // hex escape from taking in a following digit. The plain UTF-8 case passes a decoder to show
    // that valid lines bypass it: latin1 would turn C3 BC into four bytes.
    struct Case {
        const char* what;
        std::string bytes;
        AnsiDecoder ansi;
        std::string text;
    } cases[] = {
        {"plain UTF-8", "# c\n1 137.5 Z\xC3\xBCrich 2\n", latin1, "# c\n1 137.5 Z\xC3\xBCrich 2\n"},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF# c\n1 2 a\n", nullptr, "# c\n1 2 a\n"},
        {"UTF-16 LE with CR LF",
         "\xFF\xFE"
         "1\0 \0\xFC\0\r\0\n\0"s,
         nullptr, "1 \xC3\xBC\r\n"},
        {"UTF-16 BE",
         "\xFE\xFF"
         "\0"
         "1\0 \xD8\x3D\xDE\x00"s,
         nullptr, "1 \xF0\x9F\x98\x80"},
        {"UTF-16 with an odd byte at the end",
         "\xFF\xFE"
         "a\0b"s,
         nullptr, "a\xEF\xBF\xBD"},
        {"UTF-16 with a lone surrogate",
         "\xFF\xFE"
         "\x00\xD8"
         "a\0"s,
         nullptr,
         "\xEF\xBF\xBD"
         "a"},
        {"UTF-16 with a lone low surrogate",
         "\xFF\xFE"
         "\x00\xDC"
         "a\0"s,
         nullptr,
         "\xEF\xBF\xBD"
         "a"},
        // A surrogate encoded in UTF-8 is not UTF-8: the line is the code page's.
        {"UTF-8 bytes of a surrogate", "1 2 \xED\xA0\x80\n", latin1,
         "1 2 \xC3\xAD\xC2\xA0\xC2\x80\n"},
        {"a line in the ANSI code page, the others UTF-8", "1 2 Z\xFCrich\n1 2 \xC3\xA9\n", latin1,
         "1 2 Z\xC3\xBCrich\n1 2 \xC3\xA9\n"},
        {"no code page: the bytes stay", "1 2 Z\xFCrich\n", nullptr, "1 2 Z\xFCrich\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeScheduleText(c.bytes, c.ansi), c.text);
    }
}

TEST(DecodeScheduleText, AUtf16ScheduleParsesLikeItsUtf8Text) {
    std::u16string source = u"# number MHz name Msps\r\n1 137.5 pass-a 2\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : source) {
        // The low byte goes first, to match the FF FE mark: "p" becomes 70 00.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    // No decoder is needed, as the mark selects the UTF-16 conversion. The carriage returns
    // survive decoding and are trimmed by the parser, and the heading line is dropped as a
    // comment.
    Schedule schedule = parseSchedule(decodeScheduleText(bytes, nullptr));
    ASSERT_EQ(schedule.accepted.size(), 1u);
    EXPECT_EQ(echoLine(schedule.accepted[0]), "pass-a: 137.5 MHz @ 2 Msps");
}

}  // namespace
}  // namespace schedule
