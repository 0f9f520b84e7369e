#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include "platform/win32_calls.h"
#endif

namespace platform {
namespace {

// Central European time, as Berlin keeps it: UTC+1, and UTC+2 from the last Sunday of March at
// 02:00 to the last Sunday of October at 03:00.
struct Case {
    const char* what;
    WallClock local;
    std::vector<std::int32_t> offsets;
} const BERLIN[] = {
    {"a winter date", {2024, 1, 15, 12, 0, 0}, {60}},
    {"a summer date", {2024, 7, 15, 12, 0, 0}, {120}},
    {"the hour that occurs twice: the earlier first", {2024, 10, 27, 2, 30, 0}, {120, 60}},
    {"the hour that does not occur", {2024, 3, 31, 2, 30, 0}, {}},
    {"just before the clocks go forward", {2024, 3, 31, 1, 59, 59}, {60}},
};

#ifdef _WIN32
// Wine takes the host's zone, so the zone is named here.
TEST(LocalTime, OffsetsOfAWallClockInCentralEurope) {
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = -60;
    zone.StandardBias = 0;
    zone.DaylightBias = -60;
    zone.StandardDate.wMonth = 10;
    zone.StandardDate.wDayOfWeek = 0;
    zone.StandardDate.wDay = 5;
    zone.StandardDate.wHour = 3;
    zone.DaylightDate.wMonth = 3;
    zone.DaylightDate.wDayOfWeek = 0;
    zone.DaylightDate.wDay = 5;
    zone.DaylightDate.wHour = 2;
    for (const Case& c : BERLIN) {
        EXPECT_EQ(win32::utcOffsetsIn(zone, c.local), c.offsets) << c.what;
    }
}
#else
// TZ as a POSIX rule, which needs no zone database on the machine.
class ZoneSet {
  public:
    explicit ZoneSet(const char* zone) {
        if (const char* was = std::getenv("TZ")) {
            previous_ = was;
        }
        ::setenv("TZ", zone, 1);
    }
    ~ZoneSet() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
    }

  private:
    std::optional<std::string> previous_;
};

TEST(LocalTime, OffsetsOfAWallClockInCentralEurope) {
    ZoneSet berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    for (const Case& c : BERLIN) {
        EXPECT_EQ(utcOffsetsAt(c.local), c.offsets) << c.what;
    }
    ZoneSet utc("UTC0");
    EXPECT_EQ(utcOffsetsAt({2024, 3, 31, 2, 30, 0}), std::vector<std::int32_t>{0});
}
#endif

}  // namespace
}  // namespace platform
