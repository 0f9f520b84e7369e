/*
 * Runs the parser and the formatter over tables of inputs and compares with exact expected values.
 * Doubles are compared without tolerance, so a parse must give the very double that the literal
 * beside it denotes.
 */
#include "schedule/number.h"

#include <gtest/gtest.h>

#include <limits>

namespace schedule {
namespace {

TEST(ParseLeadingNumber, TakesTheLongestDecimalPrefix) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"137.5", 137.5},
        {"+2", 2.0},
        {"-0.25", -0.25},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-3", 0.001},
        {"2.5e+2MHz", 250.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"3.2.1", 3.2},
        {"12abc", 12.0},
        {"\t137.5", 137.5},
        {" \v\f\r\n7", 7.0},
        {"abc", 0.0},
        {"", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"+.e5", 0.0},
        {"#", 0.0},
        {"0x1A", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"1,5", 1.5},
        {"0.0000001", 1e-7},
        {"00012", 12.0},
        // A comma between digits is the decimal mark; anywhere else it ends the number.
        {"1,024", 1.024},
        {"-2,4", -2.4},
        {"145,5e3", 145500.0},
        {"2,", 2.0},
        {",5", 0.0},
        {"1.5,3", 1.5},
        {"1,5,3", 1.5},
        {"1e5,3", 1e5},
    };
    for (const Case& c : cases) {
        // The quotes make an empty or blank input visible in a failure message.
        EXPECT_EQ(parseLeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(ParseLeadingNumber, OutOfRangeMagnitudes) {
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(parseLeadingNumber("1e999"), infinity);
    EXPECT_EQ(parseLeadingNumber("-1e999"), -infinity);
    // With no exponent present, the overflow must be recognised from the count of digits alone.
    EXPECT_EQ(parseLeadingNumber(std::string(400, '9')), infinity);
    EXPECT_EQ(parseLeadingNumber("1e-999"), 0.0);
    // The first significant digit stands 401 places after the point, so this underflows without an
    // exponent.
    EXPECT_EQ(parseLeadingNumber("0." + std::string(400, '0') + "1"), 0.0);
    // The small mantissa does not decide: the value is 10^397, beyond double's range.
    EXPECT_EQ(parseLeadingNumber("0.001e400"), infinity);
}

// An exponent appears below 0.0001 and from a million up, so 0.0001 and 100000 stay plain.
TEST(FormatGeneral, SixSignificantDigitsLikePrintf) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {137.5, "137.5"},   {1.0, "1"},           {146.0123, "146.012"}, {137.62, "137.62"},
        {0.0, "0"},         {-2.5, "-2.5"},       {1e-7, "1e-07"},       {1234567.0, "1.23457e+06"},
        {433.92, "433.92"}, {100000.0, "100000"}, {0.0001, "0.0001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatGeneral(c.value), c.text) << c.value;
    }
}

}  // namespace
}  // namespace schedule
