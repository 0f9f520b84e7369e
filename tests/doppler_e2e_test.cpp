// --doppler, run in scratch folders: a tone sent at a fixed frequency and received with the
// Doppler of a real pass (computed here by python3-sgp4 and our own frame's equations in Python,
// as the reference) comes out of extract at 0 Hz, from the TLE and from the table; demod of a
// shifted FM tone stays at 1 kHz; and what is refused.
#include <gtest/gtest.h>

#include <tuple>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "tests/scratch.h"

namespace {

using namespace std::chrono;
using testing_support::Scratch;
using Instant = testing_support::TimePoint;
constexpr double PI = std::numbers::pi;

const char* const ISS =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   26356.50000000  .00016717  00000-0  30410-3 0  9990\n"
    "2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 12348\n";

// A recording at `rate` from `start` of a tone `offset` Hz from its centre, received with the
// shift of `table` (UNIX_SECONDS HZ, linearly between), its phase the shift's running sum.
std::string received(const std::vector<std::pair<double, double>>& table, double start,
                     std::uint32_t rate, std::uint64_t frames, double offset,
                     double deviation = 0) {
    std::string bytes;
    double turns = 0;
    std::size_t k = 1;
    for (std::uint64_t n = 0; n < frames; ++n) {
        const double t = start + static_cast<double>(n) / rate;
        while (k + 1 < table.size() && table[k].first < t) {
            ++k;
        }
        const double share = (t - table[k - 1].first) / (table[k].first - table[k - 1].first);
        const double shift = table[k - 1].second + share * (table[k].second - table[k - 1].second);
        double audio = deviation * std::cos(2 * PI * 1000 * static_cast<double>(n) / rate);
        turns += (offset + shift + audio) / rate;
        turns -= std::floor(turns);
        const std::complex<double> z = std::polar(10'000.0, 2 * PI * turns);
        bytes += testing_support::sample16(static_cast<std::int32_t>(std::lround(z.real())));
        bytes += testing_support::sample16(static_cast<std::int32_t>(std::lround(z.imag())));
    }
    return bytes;
}

#ifndef _WIN32
using testing_support::samplesOf;

// The worst, over each whole second but the first and last, of the channel's frequency (from its
// phase's turn across the second) and of how far its phase moves in the second.
struct Residual {
    double hertz = 0;
    double phase = 0;
};

Residual residualOf(const std::vector<std::complex<double>>& z, std::size_t rate) {
    Residual worst;
    for (std::size_t s = 1; (s + 2) * rate <= z.size(); ++s) {
        double moved = 0;
        for (std::size_t k = s * rate + 1; k <= (s + 1) * rate; ++k) {
            moved += std::arg(z[k] / z[k - 1]);
        }
        worst.hertz = std::max(worst.hertz, std::abs(moved / (2 * PI)));
        worst.phase = std::max(worst.phase, std::abs(moved));
    }
    return worst;
}

// The reference: for a station, the first pass of the TLE's satellite above 30° after its epoch;
// prints its closest second, then "UNIX_SECONDS HZ" every 0.1 s for 40 s either side, the shift
// of a carrier of SENT Hz (-SENT × range rate ÷ c), the range rate from python3-sgp4's TEME state
// turned by the sidereal time (IAU 1982).
const char* const PASS_PY = R"(import sys, math
from sgp4.api import Satrec, WGS72
l1, l2 = sys.argv[1], sys.argv[2]
lat, lon, alt, sent = (float(x) for x in sys.argv[3:7])
s = Satrec.twoline2rv(l1, l2, WGS72)
a, f = 6378.137, 1 / 298.257223563
e2 = f * (2 - f)
p, l = math.radians(lat), math.radians(lon)
n = a / math.sqrt(1 - e2 * math.sin(p) ** 2)
h = alt / 1000
site = ((n + h) * math.cos(p) * math.cos(l), (n + h) * math.cos(p) * math.sin(l), (n * (1 - e2) + h) * math.sin(p))
up = (math.cos(p) * math.cos(l), math.cos(p) * math.sin(l), math.sin(p))
def state(unix):
    jd = unix / 86400 + 2440587.5
    e, r, v = s.sgp4(math.floor(jd), jd - math.floor(jd))
    t = (jd - 2451545.0) / 36525
    g = math.fmod(math.radians((-6.2e-6 * t ** 3 + 0.093104 * t * t + (876600 * 3600 + 8640184.812866) * t + 67310.54841) / 240), 2 * math.pi)
    c, sn = math.cos(g), math.sin(g)
    rx, ry = c * r[0] + sn * r[1], -sn * r[0] + c * r[1]
    w = 7.29211514670698e-5
    vx, vy = c * v[0] + sn * v[1] + w * ry, -sn * v[0] + c * v[1] - w * rx
    rel = (rx - site[0], ry - site[1], r[2] - site[2])
    rng = math.sqrt(sum(x * x for x in rel))
    rate = (rel[0] * vx + rel[1] * vy + rel[2] * v[2]) / rng
    elev = math.degrees(math.asin(sum(rel[i] * up[i] for i in range(3)) / rng))
    return rng, rate, elev
epoch = (s.jdsatepoch + s.jdsatepochF - 2440587.5) * 86400
best = None
t = epoch
while t < epoch + 86400:
    rng, rate, elev = state(t)
    if elev > 30 and (best is None or rng < best[1]):
        best = (t, rng)
    elif best is not None and elev < 0:
        break
    t += 5
mid = round(best[0])
print(mid)
for k in range(-400, 401):
    u = mid + k / 10
    print('%.1f %.6f' % (u, -sent * state(u)[1] * 1000 / 299792458))
)";

// A Python 3 that has python3-sgp4: Debian's, or the first on the path.
std::optional<std::string> pythonWithSgp4() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        std::string check = std::string(python) + " -c 'import sgp4.api' > /dev/null 2>&1";
        if (std::system(check.c_str()) == 0) {
            return std::string(python);
        }
    }
    return std::nullopt;
}

std::string outputOf(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

// A minute around the closest point of an ISS pass over Berlin at 437.8 MHz (about ±4.5 kHz,
// some 280 Hz/s at its steepest), recorded at 48 kHz: the channel holds the tone within 1 Hz of
// 0 Hz at every second, its phase moving less than 2π a second, from the TLE and from the table.
TEST(Doppler, TheToneStaysAtZeroHertzThroughAPass) {
    std::optional<std::string> python = pythonWithSgp4();
    if (!python) {
        GTEST_SKIP()
            << "python3-sgp4 is not installed (Debian's python3-sgp4): it is the reference";
    }
    Scratch scratch;
    scratch.write("pass.py", PASS_PY);
    std::istringstream lines(ISS);
    std::string name;
    std::string one;
    std::string two;
    std::getline(lines, name);
    std::getline(lines, one);
    std::getline(lines, two);
    const std::string printed =
        outputOf("cd '" + scratch.work().string() + "' && " + *python + " pass.py '" + one + "' '" +
                 two + "' 52.52 13.40 40 437800000");
    std::istringstream reference(printed);
    long long closest = 0;
    ASSERT_TRUE(reference >> closest) << printed;
    std::vector<std::pair<double, double>> table;
    std::string tableText;
    for (double t = 0, hz = 0; reference >> t >> hz;) {
        table.emplace_back(t, hz);
    }
    ASSERT_EQ(table.size(), 801u);
    for (const auto& [t, hz] : table) {
        char line[64];
        std::snprintf(line, sizeof line, "%.1f %.6f\n", t, hz);
        tableText += line;
    }
    scratch.write("iss.txt", ISS);
    scratch.write("table.txt", "# the ISS over Berlin at 437.8 MHz\n" + tableText);
    constexpr std::uint32_t RATE = 48'000;
    const double start = static_cast<double>(closest - 30);
    const Instant at{seconds{closest - 30}};
    scratch.write("pass.wav",
                  testing_support::capwavWave(received(table, start, RATE, 60 * RATE, 5'000), RATE,
                                              437'795'000, at, at + 60s));
    for (const std::vector<std::string>& how :
         {std::vector<std::string>{"--doppler", "iss.txt", "--site", "52.52,13.40,40"},
          {"--doppler", "table.txt"}}) {
        SCOPED_TRACE(how[1]);
        std::vector<std::string> arguments = {"extract", "pass.wav", "--centre", "437.8M",
                                              "--width", "2k",       "-o",       "ch.wav"};
        arguments.insert(arguments.end(), how.begin(), how.end());
        testing_support::RunResult result = scratch.runEdit(arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_NE(result.output.find(how.size() == 4 ? ", Doppler from ISS (ZARYA) at "
                                                       "52.52,13.40,40: -"
                                                     : ", Doppler from table.txt: -"),
                  std::string::npos)
            << result.output;
        Residual r = residualOf(samplesOf(scratch.read("ch.wav")), 2'400);
        EXPECT_LT(r.hertz, 1.0);
        EXPECT_LT(r.phase, 2 * PI);
    }
    // Without it the tone sweeps through the channel and out of it.
    ASSERT_EQ(scratch
                  .runEdit({"extract", "pass.wav", "--centre", "437.8M", "--width", "20k", "-o",
                            "plain.wav"})
                  .exitStatus,
              0);
    EXPECT_GT(residualOf(samplesOf(scratch.read("plain.wav")), 24'000).hertz, 1'000);
}

#endif

// demod of an FM tone whose carrier is shifted by a table (a sweep of ±3 kHz over 10 s): the
// audio's 1 kHz tone stays at its level; without --doppler, the sweep comes out as a swing of
// the audio's mean.
TEST(Doppler, DemodOfAShiftedFmToneStaysAtOneKilohertz) {
    constexpr std::uint32_t RATE = 240'000;
    const double start = 1'797'946'000;
    std::vector<std::pair<double, double>> table;
    std::string text;
    for (int s = -1; s <= 11; ++s) {
        table.emplace_back(start + s, 3'000 - 600.0 * s);
        text += std::to_string(static_cast<long long>(start) + s) + " " +
                std::to_string(3'000 - 600 * s) + "\n";
    }
    Scratch scratch;
    scratch.write("table.txt", text);
    const Instant at{seconds{static_cast<long long>(start)}};
    scratch.write("fm.wav", testing_support::capwavWave(
                                received(table, start, RATE, 10 * RATE, 20'000, 3'000), RATE,
                                145'800'000, at, at + 10s));
    testing_support::RunResult result =
        scratch.runEdit({"demod", "fm.wav", "--offset", "20k", "--mode", "fm", "--doppler",
                         "table.txt", "-o", "audio.wav"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("; fm, 145820000 Hz, 48000 Hz audio from 240000 Hz, Doppler "
                                 "from table.txt: -3,000 to +3,000 Hz"),
              std::string::npos)
        << result.output;
    const std::string file = scratch.read("audio.wav");
    std::vector<double> audio;
    for (std::size_t k = 44; k + 2 <= 44 + 2 * 480'000; k += 2) {
        audio.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(file[k]) |
                                                  static_cast<std::uint8_t>(file[k + 1]) << 8));
    }
    // Each second's 1 kHz level and mean: the tone at 0.6 of half scale, no swing.
    for (std::size_t s = 1; s + 1 < 10; ++s) {
        std::complex<double> sum = 0;
        double mean = 0;
        for (std::size_t k = s * 48'000; k < (s + 1) * 48'000; ++k) {
            sum += audio[k] * std::polar(1.0, -2 * PI * 1000 * static_cast<double>(k) / 48'000);
            mean += audio[k];
        }
        EXPECT_NEAR(20 * std::log10(2 * std::abs(sum) / 48'000 / (0.6 * 32767 * 0.5)), 0, 0.1)
            << "second " << s;
        EXPECT_LT(std::abs(mean / 48'000), 50) << "second " << s;
    }
}

TEST(Doppler, WhatIsRefusedSaysWhy) {
    const std::string deep =
        "GEO\n"
        "1 24307U 96051A   26356.00000000 -.00000270  00000-0  00000-0 0  9999\n"
        "2 24307   0.0310 261.9900 0002510 188.6200 336.1400  1.00272200 12343\n";
    std::string badSum = ISS;
    badSum[badSum.find("12348")] = '9';
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
        int exitStatus;
    } cases[] = {
        {{"--doppler", "iss.txt"},
         "iss.txt: a TLE needs the station: give --site LAT,LON[,ALT]\n",
         1},
        {{"--doppler", "deep.txt", "--site", "0,0"},
         "deep.txt: GEO is in deep space (a period of 1436.1 minutes; the model here takes under "
         "225)\n",
         1},
        {{"--doppler", "bad.txt", "--site", "0,0"},
         "bad.txt: line 2 of ISS (ZARYA): its digits give a checksum of 6, not the 8 written\n",
         1},
        {{"--doppler", "table.txt"},
         "table.txt: the table runs from 1797946000.000 to 1797946001.000, and the span from "
         "1797946000.000 to 1797946002.000 (UNIX seconds, UTC)\n",
         1},
        {{"--doppler", "table.txt", "--site", "52.52,13.4"},
         "table.txt: a table gives the shift itself: --site is for a TLE\n",
         1},
        {{"--doppler", "missing.txt"}, "missing.txt: cannot be read: ", 1},
        {{"--site", "52.52,13.4"}, "capwav-edit: --site goes with --doppler FILE\n", 2},
        {{"--doppler", "iss.txt", "--site", "91,0"},
         "capwav-edit: not a site LAT,LON[,ALT] (degrees north and east, metres): 91,0\n",
         2},
        {{"--doppler", "table.txt", "--dc"},
         "capwav-edit: --dc does not yet go with --doppler\n",
         2},
        {{"--doppler", "empty.txt", "--site", "0,0"},
         "empty.txt: it holds neither a TLE nor a table\n",
         1},
        {{"--doppler", "--site", "52.52,13.4"},
         "capwav-edit: --doppler needs FILE before --site\n",
         2},
        {{"--doppler", "iss.txt", "--site", "0,-200"},
         "capwav-edit: not a site LAT,LON[,ALT] (degrees north and east, metres): 0,-200\n",
         2},
        {{"--doppler", "iss.txt", "--site", "0,0", "--satellite", "NOAA 20"},
         "iss.txt: no satellite named NOAA 20 in it (it holds 1: ISS (ZARYA))\n",
         1},
    };
    const Instant at{seconds{1'797'946'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        Scratch scratch;
        scratch.write("rec.wav", testing_support::capwavWave(std::string(4 * 96'000, '\0'), 48'000,
                                                             437'800'000, at, at + 2s));
        scratch.write("iss.txt", ISS);
        scratch.write("deep.txt", deep);
        scratch.write("bad.txt", badSum);
        scratch.write("table.txt", "1797946000 100\n1797946001 200\n");
        scratch.write("empty.txt", "\r\n\r\n");
        std::vector<std::string> arguments = {"extract", "rec.wav", "--offset",
                                              "0",       "--width", "2k"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        testing_support::RunResult result = scratch.runEdit(arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_TRUE(result.output.starts_with(testing_support::consoleText(c.said)))
            << result.output;
    }
    // A recording without a start.
    Scratch scratch;
    scratch.write("bare.wav", testing_support::recorderHeader(400) + std::string(400, '\0'));
    scratch.write("table.txt", "1797946000 100\n1797946001 200\n");
    testing_support::RunResult result = scratch.runEdit(
        {"extract", "bare.wav", "--offset", "0", "--width", "2k", "--doppler", "table.txt"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output,
              testing_support::consoleText(
                  "bare.wav: --doppler needs the recording's start, and it has none\n"));
}

// The line says how old the TLE taken is; of two for the satellite, the one nearest the span is
// taken, and one past two weeks is warned of.
TEST(Doppler, TheTleNearestTheSpanAndItsAge) {
    const std::string older =
        "ISS (ZARYA)\n"
        "1 25544U 98067A   26326.50000000  .00016717  00000-0  30410-3 0  9997\n"
        "2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 12348\n";
    const Instant at{seconds{1'797'946'000}};  // 2026-12-22T13:26:40Z, 0.06 days past ISS's epoch
    struct Case {
        std::string tles;
        const char* said;
    } cases[] = {
        {older + ISS, " Hz, TLE epoch 0.1 days before the start, peak"},
        {ISS + older, " Hz, TLE epoch 0.1 days before the start, peak"},
        {older,
         " Hz, TLE epoch 30.1 days before the start (over 14 days: the shift may be far off), "
         "peak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        Scratch scratch;
        scratch.write("rec.wav", testing_support::capwavWave(std::string(4 * 4'800, '\0'), 48'000,
                                                             437'800'000, at, at + 100ms));
        scratch.write("iss.txt", c.tles);
        testing_support::RunResult result =
            scratch.runEdit({"extract", "rec.wav", "--offset", "0", "--width", "2k", "--doppler",
                             "iss.txt", "--site", "52.52,13.40"});
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
    }
}

}  // namespace

namespace {

// A recorder whose clock ran S ahead of UTC: --clock-offset S gives what the same samples give
// with their start S earlier, byte for byte past the header.
TEST(Doppler, AClockOffsetIsTheRecordingStartedThatMuchEarlier) {
    Scratch scratch;
    const std::string samples = std::string(4 * 48'000, '\1');
    const Instant at{seconds{1'797'946'010}};
    scratch.write("ahead.wav",
                  testing_support::capwavWave(samples, 48'000, 437'800'000, at, at + 1s));
    scratch.write("utc.wav", testing_support::capwavWave(samples, 48'000, 437'800'000, at - 2500ms,
                                                         at - 1500ms));
    // A shift that changes by 100 Hz a second: seconds off are hundreds of hertz.
    scratch.write("table.txt", "1797946000 1000\n1797946020 3000\n");
    for (auto [file, out, offset] :
         {std::tuple{"ahead.wav", "ahead.out.wav", "2.5"}, {"utc.wav", "utc.out.wav", "0"}}) {
        testing_support::RunResult result =
            scratch.runEdit({"extract", file, "--offset", "0", "--width", "8k", "--doppler",
                             "table.txt", "--clock-offset", offset, "-o", out});
        ASSERT_EQ(result.exitStatus, 0) << result.output;
    }
    const std::string ahead = scratch.read("ahead.out.wav");
    const std::string utc = scratch.read("utc.out.wav");
    ASSERT_EQ(ahead.size(), utc.size());
    EXPECT_TRUE(ahead.substr(218) == utc.substr(218)) << "the samples differ";
}

}  // namespace
