#include "dsp/earth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace dsp {
namespace {

constexpr double DEGREE = std::numbers::pi / 180;

// Stations on the WGS-84 ellipsoid, against its closed form worked by hand (python, in double):
// the equator at the prime meridian, the pole, Berlin and Sydney.
TEST(Earth, StationsOnTheEllipsoid) {
    struct Case {
        Site site;
        Vector3 km;
    } cases[] = {
        {{0, 0, 0}, {6378.137, 0, 0}},
        {{90, 0, 0}, {0, 0, 6356.752314245}},
        {{52.52, 13.40, 40}, {3783.347401018, 901.320487089, 5038.250842454}},
        {{-33.9, 151.2, 100}, {-4644.018761948, 2553.070919252, -3537.301122416}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.site.latitude) + "," + std::to_string(c.site.longitude));
        Vector3 at = siteInEarthFrame(c.site);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(at[i], c.km[i], 1e-6) << i;  // a millimetre
        }
    }
}

// The sidereal time at J2000.0 (280.46061837504°, the IAU 1982 formula's constant) and at
// Vallado's worked example (1992-08-20 12:14 UT1: 152.578787810°).
TEST(Earth, GreenwichSiderealTime) {
    EXPECT_NEAR(greenwichSiderealTime(2451545.0), 280.46061837504 * DEGREE, 1e-9);
    EXPECT_NEAR(greenwichSiderealTime(2448855.0097222222), 152.578787810 * DEGREE, 1e-7);
}

// Into the Earth-fixed frame: a position turned back by the sidereal time, and a point that
// turns with the Earth standing still there; the range rate of one that recedes along the line of
// sight is its speed, of one that passes across it none.
TEST(Earth, TheEarthFixedFrameAndTheRangeRate) {
    const double julian = 2451545.0;
    const double theta = greenwichSiderealTime(julian);
    const double omega = 7.2921151467e-5;  // rad/s, the Earth's turn
    StateVector teme{{7000 * std::cos(theta + 0.3), 7000 * std::sin(theta + 0.3), 100}, {}};
    teme.velocity[0] = -omega * teme.position[1];
    teme.velocity[1] = omega * teme.position[0];
    StateVector fixed = earthFixed(teme, julian);
    EXPECT_NEAR(fixed.position[0], 7000 * std::cos(0.3), 1e-9);
    EXPECT_NEAR(fixed.position[1], 7000 * std::sin(0.3), 1e-9);
    EXPECT_NEAR(fixed.position[2], 100, 1e-12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(fixed.velocity[i], 0, 1e-6) << i;
    }

    const Vector3 site = siteInEarthFrame({0, 0, 0});
    StateVector receding{{site[0] + 1000, site[1], site[2]}, {2.5, 0, 0}};
    EXPECT_NEAR(rangeRate(receding, site), 2.5, 1e-12);
    StateVector across{{site[0] + 1000, site[1], site[2]}, {0, 7.5, 0}};
    EXPECT_NEAR(rangeRate(across, site), 0, 1e-12);
}

}  // namespace
}  // namespace dsp
