#include "interop/tle.h"

#include <gtest/gtest.h>

namespace interop {
namespace {

const char* const TLES = R"(VANGUARD
1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753
2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667
ISS (ZARYA)
1 25544U 98067A   26356.50000000  .00016717  00000-0  30410-3 0  9990
2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 12348
1 33591U 09005A   26356.25000000  .00000123  00000-0  91234-4 0  9993
2 33591  99.1900 120.4500 0013800 200.1000 159.9500 14.12712345 91232
)";

// TLEs that are not: a wrong checksum and a broken column are refused naming the line; the name
// line chooses among several.
TEST(Tle, ChecksumsColumnsAndNames) {
    std::string good = TLES;
    EXPECT_EQ(readTle(good, std::nullopt, 0)->name, "VANGUARD");
    EXPECT_EQ(readTle(good, "ISS (ZARYA)", 0)->number, "25544");
    EXPECT_EQ(readTle(good, "NOAA 20", 0).error(),
              "no satellite named NOAA 20 in it (it holds 3: VANGUARD, ISS (ZARYA), NORAD 33591)");
    std::string badSum = good;
    badSum[badSum.find("12348")] = '9';  // ISS's line 2 a digit off
    EXPECT_EQ(readTle(badSum, "ISS (ZARYA)", 0).error(),
              "line 2 of ISS (ZARYA): its digits give a checksum of 6, not the 8 written");
    std::string badColumn = good;
    badColumn.replace(badColumn.find(" 51.6400"), 8, " 51,6400");
    EXPECT_EQ(readTle(badColumn, "ISS (ZARYA)", 0).error(),
              "line 2 of ISS (ZARYA): its columns are not a TLE line's");
    // A field a column off sums the same, and is refused all the same.
    std::string shifted = good;
    shifted.replace(shifted.find("25544  51.6400 208"), 18, "25544 51.6400  208");
    EXPECT_EQ(readTle(shifted, "ISS (ZARYA)", 0).error(),
              "line 2 of ISS (ZARYA): its columns are not a TLE line's");
}

// A satellite named as a 3-line list writes it, in any case, or by its catalogue number; of its
// TLEs, the one nearest the time asked.
TEST(Tle, TheSatelliteAskedForAndItsNearestElements) {
    std::string listed = TLES;
    listed.replace(listed.find("ISS (ZARYA)"), 11, "0 ISS (ZARYA)");
    for (const char* asked : {"ISS (ZARYA)", "0 ISS (ZARYA)", "iss (zarya)", "25544"}) {
        platform::Expected<Tle, std::string> tle = readTle(listed, std::string(asked), 0);
        ASSERT_TRUE(tle) << asked << ": " << tle.error();
        EXPECT_EQ(tle->name, "ISS (ZARYA)") << asked;
        EXPECT_EQ(tle->number, "25544") << asked;
    }
    EXPECT_EQ(readTle(listed, "5", 0)->name, "VANGUARD");  // 00005
    // Two sets for the ISS, 30 days apart (days 326.5 and 356.5 of 2026): each is taken nearest.
    const std::string older =
        "ISS (ZARYA)\n"
        "1 25544U 98067A   26326.50000000  .00016717  00000-0  30410-3 0  9997\n"
        "2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 12348\n";
    const std::string both = older + TLES;
    const double day326 = 2461041.5 + 325.5;  // 2026-01-01 is JD 2461041.5
    platform::Expected<Tle, std::string> early = readTle(both, "ISS (ZARYA)", day326 + 1);
    platform::Expected<Tle, std::string> late = readTle(both, "ISS (ZARYA)", day326 + 29);
    ASSERT_TRUE(early && late) << (early ? late.error() : early.error());
    EXPECT_NEAR(late->elements.epochJulian - early->elements.epochJulian, 30, 1e-9);
    EXPECT_NEAR(early->elements.epochJulian, day326, 1e-6);
    // Without a name the first satellite's, nearest the time.
    EXPECT_EQ(readTle(both, std::nullopt, day326 + 29)->elements.epochJulian,
              late->elements.epochJulian);
}

// A line with its checksum set as the format counts it: digits as themselves, "-" as 1.
std::string withChecksum(std::string line) {
    int sum = 0;
    for (std::size_t i = 0; i < 68; ++i) {
        sum += line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : line[i] == '-' ? 1 : 0;
    }
    line[68] = static_cast<char>('0' + sum % 10);
    return line;
}

// The signs the format writes: "+" counts nothing in the checksum, a B* may be negative.
TEST(Tle, SignsInTheirPlaces) {
    const std::string name = "ISS (ZARYA)\n";
    const std::string two =
        "2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 12348\n";
    // A plus sign where the first derivative's sign stands; the checksum as written holds.
    const std::string plus =
        "1 25544U 98067A   26356.50000000 +.00016717  00000-0  30410-3 0  9990";
    platform::Expected<Tle, std::string> signed_ = readTle(name + plus + "\n" + two, {}, 0);
    EXPECT_TRUE(signed_) << signed_.error();
    const std::string negative =
        withChecksum("1 25544U 98067A   26356.50000000  .00016717  00000-0 -11606-4 0  9990");
    platform::Expected<Tle, std::string> drag = readTle(name + negative + "\n" + two, {}, 0);
    ASSERT_TRUE(drag) << drag.error();
    EXPECT_NEAR(drag->elements.bstar, -0.11606e-4, 1e-15);
}

// Its fields: the epoch as a Julian date, the angles in radians, the implied decimals.
TEST(Tle, TheElementsAsWritten) {
    platform::Expected<Tle, std::string> tle = readTle(TLES, std::nullopt, 0);
    ASSERT_TRUE(tle);
    EXPECT_NEAR(tle->elements.epochJulian, 2451723.28495062, 1e-8);  // 2000, day 179.78...
    EXPECT_NEAR(tle->elements.eccentricity, 0.1859667, 1e-12);
    EXPECT_NEAR(tle->elements.bstar, 0.28098e-4, 1e-15);
    EXPECT_NEAR(tle->elements.inclination, 34.2682 * 3.141592653589793 / 180, 1e-12);
    EXPECT_NEAR(tle->elements.meanMotion, 10.82419157, 1e-9);
    // A TLE without a name line goes by its number.
    platform::Expected<Tle, std::string> bare =
        readTle(std::string(TLES).substr(std::string(TLES).find("1 33591")), std::nullopt, 0);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->name);
    EXPECT_EQ(bare->number, "33591");
}

// A table: times and shifts, comments and blank lines passed over; times that do not increase,
// a line that is not two numbers, and a table of one line are refused, naming the line.
TEST(DopplerTable, ReadAndRefused) {
    platform::Expected<DopplerTable, std::string> table =
        readDopplerTable("# made by a script\n1797946335.0 5798.16\n\n1797946335.5 -12  # x\n");
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->seconds, (std::vector<double>{1797946335.0, 1797946335.5}));
    EXPECT_EQ(table->hertz, (std::vector<double>{5798.16, -12}));
    EXPECT_EQ(readDopplerTable("10 1\n10 2\n").error(),
              "line 2: its time does not come after the one before");
    EXPECT_EQ(readDopplerTable("10 1\n11 2 3\n").error(), "line 2 is not UNIX_SECONDS HZ: 11 2 3");
    EXPECT_EQ(readDopplerTable("10 1\n").error(), "it has fewer than two times");
}

}  // namespace
}  // namespace interop
