/*
 * Runs two table-driven tests, one for the values read from a recorder's file name and one for
 * frequencies written as text. Each row pairs an input with the full result expected of it, so a
 * value that must be absent is checked as strictly as one that must be present. Times are turned
 * into text before they are compared, the UTC ones by wav::isoTime and the local ones by
 * localText. The text for an ambiguous name has no column in the table and is checked after the
 * loop.
 */
#include "interop/recorder_names.h"

#include <gtest/gtest.h>

#include "interop/units.h"

namespace interop {
namespace {

using wav::SampleFormat;

// An empty optional or a null pointer means that the name must not give this value, not that the
// value goes unchecked. A row that gives a time fills start or local and leaves the other null:
// the baseband pattern expects only local, because its zone is unknown.
struct Expected {
    std::optional<std::uint32_t> frequency;
    std::optional<std::uint32_t> rate;
    const char* start = nullptr;  // UTC
    const char* local = nullptr;  // "YYYY-MM-DD HH:MM:SS" on the recorder's clock
    std::optional<SampleFormat> format;
};

// Writes the local start to the second and leaves its milliseconds out, so the table can't tell
// two local starts within one second apart.
std::string localText(const LocalStart& local) {
    // The usual text takes 19 characters and its terminator; snprintf cuts anything longer than
    // the buffer instead of writing past it.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", local.clock.year,
                  local.clock.month, local.clock.day, local.clock.hour, local.clock.minute,
                  local.clock.second);
    return text;
}

// The pattern column holds the fixed example of the pattern, not the name under test: a name with
// "-123" and ".s8" still expects the example that ends in ".s16". An empty pattern in a near miss
// therefore also proves that no later pattern took the name. When a pattern fits but its two
// tokens can't be told apart, the row expects the pattern and no values, not even the format that
// ".cu8" gives elsewhere.
TEST(RecorderNames, EachPatternWithItsExampleAndNearMisses) {
    struct Case {
        const char* name;
        const char* pattern;  // the example of the pattern that fits; "" for none
        Expected values;
    } cases[] = {
        {"baseband_100000000Hz_14-05-33_21-03-2024.wav",
         "baseband_100000000Hz_14-05-33_21-03-2024.wav",
         {100'000'000, {}, nullptr, "2024-03-21 14:05:33", {}}},
        {"gqrx_20240321_140533_100000000_2400000_fc.raw",
         "gqrx_20240321_140533_100000000_2400000_fc.raw",
         {100'000'000, 2'400'000, "2024-03-21T14:05:33.000Z", nullptr, SampleFormat::float32}},
        {"2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16",
         "2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16",
         {1'544'500'000, 1'024'000, "2024-01-11T19:43:10.000Z", nullptr, SampleFormat::signed16}},
        {"2024-01-11_19-43-10-123_1024000SPS_1544500000Hz.s8",
         "2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16",
         {1'544'500'000, 1'024'000, "2024-01-11T19:43:10.123Z", nullptr, SampleFormat::signed8}},
        {"2024-01-11_19-43-10_1024000SPS_1544500000Hz.f32",
         "2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16",
         {1'544'500'000, 1'024'000, "2024-01-11T19:43:10.000Z", nullptr, SampleFormat::float32}},
        {"2024-01-11_19-43-10_1024000SPS_1544500000Hz.wav",
         "2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16",
         {1'544'500'000, 1'024'000, "2024-01-11T19:43:10.000Z", nullptr, {}}},
        {"HDSDR_20170821_180000Z_7086kHz_RF.wav",
         "PREFIX_20170821_180000Z_7086kHz.wav",
         {7'086'000, {}, "2017-08-21T18:00:00.000Z", nullptr, {}}},
        {"SDRSharp_20170821_180000Z_88110000Hz_IQ.wav",
         "PREFIX_20170821_180000Z_7086kHz.wav",
         {88'110'000, {}, "2017-08-21T18:00:00.000Z", nullptr, {}}},
        {"pass_20261222_173602Z_137.5MHz_part2.wav",
         "PREFIX_20170821_180000Z_7086kHz.wav",
         {137'500'000, {}, "2026-12-22T17:36:02.000Z", nullptr, {}}},
        {"g001_433.92M_250k.cu8",
         "g001_433.92M_250k.cu8",
         {433'920'000, 250'000, nullptr, nullptr, SampleFormat::unsigned8}},
        {"noaa-137.1M.cs8",
         "g001_433.92M_250k.cu8",
         {137'100'000, {}, nullptr, nullptr, SampleFormat::signed8}},
        // Copies, letter case and a word added at the end read as the pattern they come from.
        {"gqrx_20240321_140533_100000000_2400000_fc (1).raw",
         "gqrx_20240321_140533_100000000_2400000_fc.raw",
         {100'000'000, 2'400'000, "2024-03-21T14:05:33.000Z", nullptr, SampleFormat::float32}},
        {"gqrx_20240321_140533_100000000_2400000_fc - Copy.RAW",
         "gqrx_20240321_140533_100000000_2400000_fc.raw",
         {100'000'000, 2'400'000, "2024-03-21T14:05:33.000Z", nullptr, SampleFormat::float32}},
        {"HDSDR_20170821_180000Z_7086KHz_copy.wav",
         "PREFIX_20170821_180000Z_7086kHz.wav",
         {7'086'000, {}, "2017-08-21T18:00:00.000Z", nullptr, {}}},
        {"gqrx_20240321_140533_100000000_2400000_fc_noaa19.raw",
         "gqrx_20240321_140533_100000000_2400000_fc.raw",
         {100'000'000, 2'400'000, "2024-03-21T14:05:33.000Z", nullptr, SampleFormat::float32}},
        {"GQRX_20240321_140533_100000000_2400000_FC.RAW",
         "gqrx_20240321_140533_100000000_2400000_fc.raw",
         {100'000'000, 2'400'000, "2024-03-21T14:05:33.000Z", nullptr, SampleFormat::float32}},
        {"BASEBAND_100000000HZ_14-05-33_21-03-2024.WAV",
         "baseband_100000000Hz_14-05-33_21-03-2024.wav",
         {100'000'000, {}, nullptr, "2024-03-21 14:05:33", {}}},
        {"hdsdr_20170821_180000z_7086khz_rf.wav",
         "PREFIX_20170821_180000Z_7086kHz.wav",
         {7'086'000, {}, "2017-08-21T18:00:00.000Z", nullptr, {}}},
        {"g001_433.92M_250K_good.CU8",
         "g001_433.92M_250k.cu8",
         {433'920'000, 250'000, nullptr, nullptr, SampleFormat::unsigned8}},
        {"2024-01-11_19-43-10_1024000sps_1544500000hz.cs16",
         "2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16",
         {1'544'500'000, 1'024'000, "2024-01-11T19:43:10.000Z", nullptr, SampleFormat::signed16}},
        {"2024-01-11_19-43-10_1024000SPS_1544500000Hz.cf32",
         "2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16",
         {1'544'500'000, 1'024'000, "2024-01-11T19:43:10.000Z", nullptr, SampleFormat::float32}},
        {"2024-01-11_19-43-10_1024000SPS_1544500000Hz.u8",
         "2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16",
         {1'544'500'000, 1'024'000, "2024-01-11T19:43:10.000Z", nullptr, SampleFormat::unsigned8}},
        // Two M tokens: the reading a recording can have (a rate of at most 100 Msps, a band
        // that does not reach below 0 Hz), whichever comes first.
        {"rtl_2.4M_100.1M.cu8",
         "g001_433.92M_250k.cu8",
         {100'100'000, 2'400'000, nullptr, nullptr, SampleFormat::unsigned8}},
        {"rtl_433.92M_2.4M.cu8",
         "g001_433.92M_250k.cu8",
         {433'920'000, 2'400'000, nullptr, nullptr, SampleFormat::unsigned8}},
        {"rtl_30M_20M.cu8", "g001_433.92M_250k.cu8", {{}, {}, nullptr, nullptr, {}}},    // both
        {"rtl_300M_150M.cu8", "g001_433.92M_250k.cu8", {{}, {}, nullptr, nullptr, {}}},  // neither
        // Near misses: a pattern that fits with a field that is not valid gives nothing, and
        // the next pattern is tried.
        {"baseband_100000000Hz_14-05-33_21-13-2024.wav",
         "",
         {{}, {}, nullptr, nullptr, {}}},  // month 13
        {"baseband_0Hz_14-05-33_21-03-2024.wav", "", {{}, {}, nullptr, nullptr, {}}},
        {"baseband_100000000_14-05-33_21-03-2024.wav",
         "",
         {{}, {}, nullptr, nullptr, {}}},  // no unit
        {"gqrx_20240321_140533_100000000_0_fc.raw", "", {{}, {}, nullptr, nullptr, {}}},
        {"gqrx_20240231_140533_100000000_2400000_fc.raw",
         "",
         {{}, {}, nullptr, nullptr, {}}},  // 31 February
        {"2024-01-11_19-43-10_1024000SPS_1544500000Hz.dat",
         "",
         {{}, {}, nullptr, nullptr, {}}},  // not its extension
        {"2024-01-11_25-43-10_1024000SPS_1544500000Hz.s16", "", {{}, {}, nullptr, nullptr, {}}},
        {"HDSDR_20170821_180000_7086kHz_RF.wav", "", {{}, {}, nullptr, nullptr, {}}},  // no Z
        {"HDSDR_20170821_180000Z_7086_RF.wav", "", {{}, {}, nullptr, nullptr, {}}},
        {"HDSDR_20170821_180000Z_5mHz_RF.wav", "", {{}, {}, nullptr, nullptr, {}}},
        {"g001_0M_250k.cu8", "", {{}, {}, nullptr, nullptr, {}}},
        // capwav's own output of such a capture: ".cu8" is no longer the extension.
        {"g001_433.92M_250k.cu8.wav",
         "g001_433.92M_250k.cu8",
         {433'920'000, {}, nullptr, nullptr, {}}},
        {"capture-1.dat", "", {{}, {}, nullptr, nullptr, {}}},
    };
    // The EXPECT checks don't stop the test, so one run reports each wrong field of each row, and
    // the trace adds the name of the row to the message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NameValues values = valuesFromName(c.name);
        EXPECT_EQ(values.pattern, c.pattern);
        EXPECT_EQ(values.frequency, c.values.frequency);
        EXPECT_EQ(values.rate, c.values.rate);
        // An absent time becomes "" on both sides. The expected side needs this because comparing
        // a string with a null pointer is undefined.
        EXPECT_EQ(values.start ? wav::isoTime(*values.start) : "",
                  c.values.start ? c.values.start : "");
        EXPECT_EQ(values.localStart ? localText(*values.localStart) : "",
                  c.values.local ? c.values.local : "");
        // Rows whose name ends in ".wav" expect no format, since the name speaks only for raw
        // captures.
        EXPECT_EQ(values.format, c.values.format);
    }
    // With 30M as the frequency and 20M as the rate the band is 20 to 40 MHz; swapped, it is 5 to
    // 35 MHz. Both are possible, so both tokens are reported, in the order and spelling of the
    // name.
    EXPECT_EQ(valuesFromName("rtl_30M_20M.cu8").ambiguous, "30M and 20M");
    // Here 433.92M is above the highest rate of 100 Msps, so only one reading is left and nothing
    // is ambiguous.
    EXPECT_EQ(valuesFromName("rtl_433.92M_2.4M.cu8").ambiguous, "");
}

// The result must be a whole number of hertz after the exponent and the unit are applied, not
// before: "2400e-3k" is 2.4 times 1000, so 2400 is accepted, while "0.0001k" is 0.1 Hz and is
// refused. The case of the unit counts, as "5m" is not 5 MHz. A decimal point needs digits on both
// sides, and the row of 16 digits is refused although its value would fit the result type.
TEST(Hertz, UnitsDecimalsAndWholeHertz) {
    struct Case {
        const char* text;
        // Empty when the text must be refused; "0" is a valid frequency here and gives 0.
        std::optional<std::int64_t> hertz;
    } cases[] = {
        {"137.5M", 137'500'000},
        {"7086k", 7'086'000},
        {"2400000", 2'400'000},
        {"137.9125MHz", 137'912'500},
        {"7086kHz", 7'086'000},
        {"1.5GHz", 1'500'000'000},
        {"1.5G", 1'500'000'000},
        {"250Hz", 250},
        {"0", 0},
        {"2.4e6", 2'400'000},
        {"145.5E+6", 145'500'000},
        {"2400e-3k", 2'400},
        {"1.5e-1", {}},
        {"1e", {}},
        {"1e6.5", {}},
        {"5m", {}},
        {"137.5mhz", {}},
        {"1.5", {}},
        {"0.0001k", {}},
        {"M", {}},
        {"", {}},
        {".5M", {}},
        {"5.M", {}},
        {"-250k", {}},
        {"1234567890123456", {}},
        {"1 M", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseHertz(c.text), c.hertz) << c.text;
    }
    // The second argument permits a sign. The same "-250k" is refused in the table above, where
    // the argument is left at its default.
    EXPECT_EQ(parseHertz("-250k", true), -250'000);
    EXPECT_EQ(parseHertz("+12.5k", true), 12'500);
    // A negative zero is accepted and compares equal to plain 0.
    EXPECT_EQ(parseHertz("-0", true), 0);
}

}  // namespace
}  // namespace interop
