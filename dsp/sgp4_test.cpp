#include "dsp/sgp4.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dsp/doppler.h"
#include "dsp/earth.h"
#include "interop/tle.h"

namespace dsp {
namespace {

struct Reference {
    const char* name;
    double minutes;
    double position[3];  // km
    double velocity[3];  // km/s
};

// TLEs: the verification set's near-Earth case 00005, three of the satellites users record
// (elements of the kind current TLEs carry, checksums made right), and two made to stand low:
// perigees of 120 km (the atmosphere's model below 156 km) and 200 km (the simpler drag below
// 220 km), their mean motion from a = (6378.135 km + perigee) / (1 - e). The states are Debian's
// python3-sgp4 (2.15, WGS72) of them, printed to the nanometre:
//   Satrec.twoline2rv(line1, line2, WGS72).sgp4_tsince(minutes)
const char* const TLES = R"(VANGUARD
1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753
2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667
ISS (ZARYA)
1 25544U 98067A   26356.50000000  .00016717  00000-0  30410-3 0  9990
2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 12348
NOAA 19
1 33591U 09005A   26356.25000000  .00000123  00000-0  91234-4 0  9993
2 33591  99.1900 120.4500 0013800 200.1000 159.9500 14.12712345 91232
METEOR-M 2
1 40069U 14037A   26356.40000000  .00000045  00000-0  40000-4 0  9997
2 40069  98.4300 300.1000 0006000  90.0000 270.2000 14.20700000 64560
LOW 120
1 90001U 26999A   26356.50000000  .00010000  00000-0  10000-3 0  9997
2 90001  51.6400 208.9163 0200000  69.9862  25.2906 16.07899781 12349
LOW 200
1 90002U 26999A   26356.50000000  .00010000  00000-0  10000-3 0  9998
2 90002  51.6400 208.9163 0100000  69.9862  25.2906 16.02882089 12347
)";

const Reference REFERENCES[] = {
    {"VANGUARD",
     -1440,
     {3758.797471258, 6348.444652014, 4644.599251720},
     {-5.404561379639, 3.546685069703, 1.866218312772}},
    {"VANGUARD",
     -360.5,
     {-1878.350907580, 8009.862931445, 5130.082395168},
     {-5.963503816039, 0.065400452474, -0.697955747750}},
    {"VANGUARD",
     0,
     {7022.465292664, -1400.082967554, 0.039951554},
     {1.893841014513, 6.405893759210, 4.534807250355}},
    {"VANGUARD",
     97.25,
     {-6168.847670438, -4543.483576333, -3868.592211084},
     {5.520999199899, -3.656517479783, -1.693956384261}},
    {"VANGUARD",
     1440,
     {-938.559239429, -6268.187488314, -4294.029247512},
     {7.536105209256, -0.427127707124, 0.989878079559}},
    {"ISS (ZARYA)",
     -1440,
     {-2665.832208037, 3291.072768243, -5325.978037791},
     {-6.190234554866, -4.475013519648, 0.336135095938}},
    {"ISS (ZARYA)",
     -360.5,
     {5778.658302652, 91.724571970, 3565.132407256},
     {2.675003274810, 5.632334540472, -4.458578378742}},
    {"ISS (ZARYA)",
     0,
     {2578.513839443, -3367.697425896, 5296.113305052},
     {6.470974318865, 4.075847369705, -0.554796985900}},
    {"ISS (ZARYA)",
     97.25,
     {4130.268643751, -2187.824896670, 4920.555484511},
     {5.366496797551, 4.978112554198, -2.281054218925}},
    {"ISS (ZARYA)",
     1440,
     {-2502.383784492, 3472.569352306, -5289.761631797},
     {-6.679774418330, -3.638806806369, 0.774042082674}},
    {"NOAA 19",
     -1440,
     {-3292.306130578, 4235.449506040, -4860.364152819},
     {-1.724906879994, 4.822368084092, 5.360586558693}},
    {"NOAA 19",
     -360.5,
     {3761.172225754, -5970.200501243, 1534.299181092},
     {-0.195259603544, -1.968861101728, -7.168006897442}},
    {"NOAA 19",
     0,
     {-3669.612992051, 6241.703956974, -1.605344870},
     {1.021693103652, 0.597842124395, 7.321422301169}},
    {"NOAA 19",
     97.25,
     {-3808.564362913, 5806.087758773, -2053.438994823},
     {-0.105458514517, 2.411212049269, 7.011444278197}},
    {"NOAA 19",
     1440,
     {-2097.852296914, 4932.709305568, 4857.385300079},
     {3.379171272870, -3.859905952634, 5.359785203781}},
    {"METEOR-M 2",
     -1440,
     {1992.408722364, -1513.100504699, -6764.733149887},
     {3.125588767861, -6.314980388668, 2.334963292674}},
    {"METEOR-M 2",
     -360.5,
     {-3686.013471858, 5718.918306138, 2354.606900360},
     {-0.339558043578, 2.657236434090, -6.944710857151}},
    {"METEOR-M 2",
     0,
     {3612.684907018, -6232.704266710, 1.676584840},
     {-0.950004513912, -0.534672904250, 7.359790889584}},
    {"METEOR-M 2",
     97.25,
     {3734.665159328, -5889.528980403, -1817.673886821},
     {0.036636658800, -2.160427596370, 7.115780465125}},
    {"METEOR-M 2",
     1440,
     {302.610195682, -2444.538895588, 6755.071168682},
     {-3.940753122154, 5.884184577342, 2.300152930223}},
    {"LOW 120",
     0,
     {2564.605145482, -3169.153059759, 5068.007939222},
     {6.640781739480, 4.232214027576, -0.624143089290}},
    {"LOW 120",
     360,
     {3363.037769284, -2635.661477600, 4914.690285999},
     {6.163345675702, 4.650651876927, -1.607047733859}},
    {"LOW 120",
     720,
     {4267.075072543, -1916.140604073, 4549.573749351},
     {5.363148336434, 5.060476932779, -2.746524604247}},
    {"LOW 200",
     0,
     {2544.617576903, -3236.192340387, 5129.912286941},
     {6.587888056987, 4.172820088293, -0.590701324816}},
    {"LOW 200",
     360,
     {2822.909085056, -3071.443279014, 5087.219097812},
     {6.484465724280, 4.258316403547, -0.977133678457}},
    {"LOW 200",
     720,
     {3104.046583738, -2905.309447975, 5022.684243323},
     {6.358704037150, 4.337277012052, -1.365043412621}},
};

// Within 1 m and 1 mm/s of the reference from a day before each epoch to a day after.
TEST(Sgp4, PositionsAndVelocitiesAsTheReferenceGivesThem) {
    for (const Reference& r : REFERENCES) {
        SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(r.minutes) + " min");
        platform::Expected<interop::Tle, std::string> tle = interop::readTle(TLES, r.name, 0);
        ASSERT_TRUE(tle) << tle.error();
        std::optional<Sgp4> model = Sgp4::of(tle->elements);
        ASSERT_TRUE(model);
        std::optional<StateVector> state = model->at(r.minutes);
        ASSERT_TRUE(state);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(state->position[i], r.position[i], 1e-3) << i;
            EXPECT_NEAR(state->velocity[i], r.velocity[i], 1e-6) << i;
        }
    }
}

// A geostationary orbit is deep space (a period near 1436 minutes): not this model's.
TEST(Sgp4, ADeepSpaceOrbitIsNotTaken) {
    OrbitElements elements;
    elements.meanMotion = 1.002722;  // revolutions a day
    elements.eccentricity = 0.000251;
    EXPECT_FALSE(Sgp4::of(elements));
    elements.meanMotion = 6.5;  // 221.5 minutes: still near Earth
    EXPECT_TRUE(Sgp4::of(elements));
}

// The station on the WGS-84 ellipsoid; the sidereal time at J2000.0 (18.697374558 h, IAU 1982);
// the range rate positive as the satellite draws away, negative as it comes nearer.
TEST(EarthFrame, StationSiderealTimeAndRangeRate) {
    Vector3 equator = siteInEarthFrame({0, 0, 0});
    EXPECT_NEAR(equator[0], 6378.137, 1e-9);
    EXPECT_NEAR(equator[1], 0, 1e-9);
    Vector3 pole = siteInEarthFrame({90, 0, 1000});
    EXPECT_NEAR(pole[2], 6356.752314245 + 1, 1e-6);
    EXPECT_NEAR(greenwichSiderealTime(2451545.0), 18.697374558 / 24 * 2 * 3.141592653589793, 1e-9);
    StateVector away{{7000, 0, 0}, {1, 0, 0}};
    StateVector near{{7000, 0, 0}, {-1, 0, 0}};
    EXPECT_NEAR(rangeRate(away, equator), 1, 1e-12);
    EXPECT_NEAR(rangeRate(near, equator), -1, 1e-12);
    // Turned with the Earth: a satellite still in TEME over the equator moves west in the
    // Earth-fixed frame at the Earth's turning times its radius.
    StateVector still{{7000, 0, 0}, {0, 0, 0}};
    StateVector fixedState = earthFixed(still, 2451545.0);
    const double speed = std::hypot(fixedState.velocity[0], fixedState.velocity[1]);
    EXPECT_NEAR(speed, 7000 * 7.29211514670698e-5, 1e-9);
}

// The shift between its grid points: the cubic through them, whose integral is the phase. A shift
// that is itself a cubic comes back exactly, and so does its integral.
TEST(DopplerCurve, ACubicShiftAndItsPhaseExactly) {
    auto shift = [](double t) { return 1000 - 50 * t + 3 * t * t - 0.1 * t * t * t; };
    auto turns = [](double t) { return 1000 * t - 25 * t * t + t * t * t - 0.025 * t * t * t * t; };
    std::vector<double> grid;
    for (int i = 0; i <= 100; ++i) {
        grid.push_back(shift(0.1 * i));
    }
    DopplerCurve curve(0.1, grid);
    for (double t : {0.0, 0.05, 0.1, 3.333, 9.95, 10.0}) {
        EXPECT_NEAR(curve.hertzAt(t), shift(t), 1e-9) << t;
        EXPECT_NEAR(curve.cyclesAt(t), turns(t), 1e-9) << t;
    }
    // A turn applied in pieces is the turn applied at once: each frame's phasor is its own.
    auto whole = std::make_shared<const DopplerCurve>(curve);
    DopplerRotation turn(whole, 0.25, 48'000);
    std::vector<std::complex<float>> once(5'000, {1000, 0});
    std::vector<std::complex<float>> pieces = once;
    turn.apply(once.data(), once.size(), 77);
    turn.apply(pieces.data(), 1'000, 77);
    turn.apply(pieces.data() + 1'000, 4'000, 1'077);
    EXPECT_EQ(pieces, once);
    // And it is e^(-j2π cyclesAt) of each frame's time within 1e-4 rad: exact every half
    // millisecond,
    // in equal steps between.
    for (std::size_t k : {0u, 63u, 64u, 4'999u}) {
        const double at = turn.secondsOf(static_cast<double>(77 + k));
        const std::complex<double> expected =
            1000.0 * std::polar(1.0, -2 * 3.141592653589793 * curve.cyclesAt(at));
        EXPECT_LT(std::abs(std::complex<double>(once[k]) - expected), 0.1) << k;
    }
}

}  // namespace
}  // namespace dsp
