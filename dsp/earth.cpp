/*
 * Places a ground station and a satellite in one frame that turns with the Earth, and projects
 * their relative motion onto the line between them. rangeRate needs both arguments in that frame,
 * so a TEME state goes through earthFixed first, at the Julian date the state belongs to. Lengths
 * come out in kilometres.
 */
#include "dsp/earth.h"

#include <cmath>
#include <numbers>

namespace dsp {
namespace {

constexpr double WGS84_A = 6378.137;  // km
constexpr double WGS84_F = 1 / 298.257223563;
// The Earth's turning, radians a second (IAU 1982).
constexpr double EARTH_TURN = 7.29211514670698e-5;
constexpr double DEGREES = std::numbers::pi / 180;

}  // namespace

Vector3 siteInEarthFrame(const Site& site) {
    const double phi = site.latitude * DEGREES;
    const double lambda = site.longitude * DEGREES;
    const double e2 = WGS84_F * (2 - WGS84_F);
    // The ellipsoid's radius of curvature from east to west: 6378.137 km at the equator, where the
    // sine is zero, and longer toward the poles.
    const double n = WGS84_A / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    const double h = site.altitude / 1000;
    return {(n + h) * std::cos(phi) * std::cos(lambda), (n + h) * std::cos(phi) * std::sin(lambda),
            (n * (1 - e2) + h) * std::sin(phi)};
}

double greenwichSiderealTime(double julian) {
    const double t = (julian - 2451545.0) / 36525.0;
    // Seconds of sidereal time; 240 of them a degree.
    double seconds = -6.2e-6 * t * t * t + 0.093104 * t * t +
                     (876600.0 * 3600 + 8640184.812866) * t + 67310.54841;
    // fmod keeps its argument's sign, so a date far enough before 2000 gives a negative angle,
    // which the next line lifts by one turn.
    double theta = std::fmod(seconds * DEGREES / 240, 2 * std::numbers::pi);
    return theta < 0 ? theta + 2 * std::numbers::pi : theta;
}

StateVector earthFixed(const StateVector& teme, double julian) {
    const double theta = greenwichSiderealTime(julian);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    StateVector out;
    out.position[0] = c * teme.position[0] + s * teme.position[1];
    out.position[1] = -s * teme.position[0] + c * teme.position[1];
    out.position[2] = teme.position[2];
    // Uses the position already turned above, because the Earth's own motion is taken off along
    // the rotated axes.
    out.velocity[0] = c * teme.velocity[0] + s * teme.velocity[1] + EARTH_TURN * out.position[1];
    out.velocity[1] = -s * teme.velocity[0] + c * teme.velocity[1] - EARTH_TURN * out.position[0];
    out.velocity[2] = teme.velocity[2];
    return out;
}

double rangeRate(const StateVector& earthFixed, const Vector3& site) {
    double range[3];
    double length = 0;
    for (int i = 0; i < 3; ++i) {
        range[i] = earthFixed.position[i] - site[i];
        length += range[i] * range[i];
    }
    // The site and the satellite must not coincide, as this length divides the result.
    length = std::sqrt(length);
    double rate = 0;
    for (int i = 0; i < 3; ++i) {
        rate += range[i] * earthFixed.velocity[i];
    }
    return rate / length;
}

}  // namespace dsp
