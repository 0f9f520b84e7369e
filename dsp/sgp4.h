// A satellite's place from its two-line elements: the near-Earth SGP4 model that TLEs are made
// for, with its WGS-72 constants, as the revised Spacetrack Report #3 (2006) gives it. Positions
// and velocities in the TEME frame of the elements' epoch. Deep-space orbits (a period of 225
// minutes or more) need SDP4, which is not here.
#pragma once

#include <optional>
#include <string>

namespace dsp {

// The mean elements a TLE holds, in the units SGP4 takes.
struct OrbitElements {
    double epochJulian = 0;  // the epoch as a Julian date (UTC)
    double meanMotion = 0;   // revolutions a day, as the TLE gives it
    double eccentricity = 0;
    double inclination = 0;  // radians
    double node = 0;         // right ascension of the ascending node, radians
    double perigee = 0;      // argument of perigee, radians
    double meanAnomaly = 0;  // radians
    double bstar = 0;        // the drag term, per Earth radius
};

struct StateVector {
    double position[3];  // km
    double velocity[3];  // km/s
};

class Sgp4 {
  public:
    // Nothing for a deep-space orbit, or elements SGP4 cannot take (an eccentricity outside
    // [0, 1), a mean motion of 0).
    static std::optional<Sgp4> of(const OrbitElements& elements);
    // The state `minutes` after the epoch (negative before), or nothing where the model breaks
    // down (the orbit decayed, an eccentricity driven out of range).
    std::optional<StateVector> at(double minutes) const;

  private:
    Sgp4() = default;
    OrbitElements elements_;
    bool simple_ = false;    // a perigee below 220 km: fewer terms
    double meanMotion_ = 0;  // un-Kozai'd, radians a minute
    double aycof_ = 0, con41_ = 0, cc1_ = 0, cc4_ = 0, cc5_ = 0, d2_ = 0, d3_ = 0, d4_ = 0;
    double delmo_ = 0, eta_ = 0, argpdot_ = 0, omgcof_ = 0, sinmao_ = 0, t2cof_ = 0;
    double t3cof_ = 0, t4cof_ = 0, t5cof_ = 0, x1mth2_ = 0, x7thm1_ = 0, mdot_ = 0;
    double nodedot_ = 0, xlcof_ = 0, xmcof_ = 0, nodecf_ = 0;
};

}  // namespace dsp
