// Where a station and a satellite are in the Earth-fixed frame, and how fast they draw apart: the
// WGS-84 ellipsoid for the station, the Greenwich mean sidereal time (IAU 1982) to turn SGP4's
// TEME frame with the Earth, polar motion left out.
#pragma once

#include <array>

#include "dsp/sgp4.h"

namespace dsp {

using Vector3 = std::array<double, 3>;

// Degrees north and east, metres above the WGS-84 ellipsoid.
struct Site {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
};

// The site in the Earth-fixed frame, km.
Vector3 siteInEarthFrame(const Site& site);

// The Greenwich mean sidereal time at a Julian date (UT1, taken as UTC), radians in [0, 2π).
double greenwichSiderealTime(double julian);

// A TEME state turned into the Earth-fixed frame at `julian`: the position turned about the pole
// by the sidereal time, the velocity too, less the Earth's turning.
StateVector earthFixed(const StateVector& teme, double julian);

// How fast the satellite draws away from the site, km/s: positive when it recedes.
double rangeRate(const StateVector& earthFixed, const Vector3& site);

}  // namespace dsp
