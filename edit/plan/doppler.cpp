#include "edit/plan/doppler.h"

#include <algorithm>
#include <cmath>

#include "interop/tle.h"

namespace edit {
namespace {

constexpr double LIGHT = 299'792'458;  // m/s
constexpr double GRID = 0.1;           // seconds between the shift's points
// Seconds of the shift before and after the span: more than any filter reaches.
constexpr double MARGIN = 2;
// A TLE's elements drift from the orbit: past two weeks the shift they give can be far off.
constexpr double MOST_TRUSTED_DAYS = 14;

// "-3,412" or "+3,398": whole hertz, signed, in thousands.
std::string signedHertz(double hz) {
    const auto whole = static_cast<long long>(std::llround(hz));
    const std::string digits = std::to_string(whole < 0 ? -whole : whole);
    std::string text = whole < 0 ? "-" : "+";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

namespace {

// The grid the shift is computed on: from MARGIN before the span to MARGIN after it, in UTC.
struct Grid {
    double spanFrom = 0;  // UNIX seconds, UTC
    double spanTo = 0;
    double base = 0;  // the first point
    std::size_t points = 0;

    double at(std::size_t i) const { return base + GRID * static_cast<double>(i); }
};

// The shift of a carrier of 1 Hz at each point, what the line says it comes from and the TLE's
// age; or what is wrong.
struct ShiftOnGrid {
    std::vector<double> perHertz;
    std::string from;
    std::string age;
};

platform::Expected<ShiftOnGrid, std::string> orbitShift(const DopplerOptions& options,
                                                        const Grid& grid) {
    const std::string& path = options.path;
    if (!options.site) {
        return platform::unexpected(path + ": a TLE needs the station: give --site LAT,LON[,ALT]");
    }
    const double startJulian = grid.spanFrom / 86400 + 2440587.5;
    platform::Expected<interop::Tle, std::string> tle =
        interop::readTle(options.text, options.satellite, startJulian);
    if (!tle) {
        return platform::unexpected(path + ": " + tle.error());
    }
    std::string name = "NORAD ";
    name += tle->number;
    if (tle->name) {
        name = *tle->name;
    }
    std::optional<dsp::Sgp4> model = dsp::Sgp4::of(tle->elements);
    if (!model) {
        const double period = 1440 / tle->elements.meanMotion;
        return platform::unexpected(path + ": " + name + " is in deep space (a period of " +
                                    fixed(period, 1) + " minutes; the model here takes under 225)");
    }
    ShiftOnGrid shift;
    shift.perHertz.resize(grid.points);
    const dsp::Vector3 site = dsp::siteInEarthFrame(*options.site);
    for (std::size_t i = 0; i < grid.points; ++i) {
        const double julian = grid.at(i) / 86400 + 2440587.5;
        std::optional<dsp::StateVector> state =
            model->at((julian - tle->elements.epochJulian) * 1440);
        if (!state) {
            return platform::unexpected(path + ": " + name +
                                        "'s orbit cannot be followed to the recording's time: "
                                        "it has decayed by then");
        }
        // Received at f (1 - ṙ/c): the shift is -f ṙ/c, ṙ in km/s.
        shift.perHertz[i] = -dsp::rangeRate(dsp::earthFixed(*state, julian), site) * 1000 / LIGHT;
    }
    const double days = tle->elements.epochJulian - startJulian;
    shift.age = ", TLE epoch " + fixed(std::abs(days), 1) + " days " +
                (days <= 0 ? "before" : "after") + " the start";
    if (std::abs(days) > MOST_TRUSTED_DAYS) {
        shift.age += " (over 14 days: the shift may be far off)";
    }
    shift.from = name + " at " + fixed(options.site->latitude, 2) + "," +
                 fixed(options.site->longitude, 2) + "," +
                 std::to_string(std::llround(options.site->altitude));
    return shift;
}

platform::Expected<ShiftOnGrid, std::string> tableShift(const DopplerOptions& options,
                                                        const Grid& grid) {
    const std::string& path = options.path;
    platform::Expected<interop::DopplerTable, std::string> table =
        interop::readDopplerTable(options.text);
    if (!table) {
        // With --site a TLE was meant; a table was not.
        return platform::unexpected(path + ": " +
                                    (options.site ? "it holds neither a TLE nor a table: " : "") +
                                    table.error());
    }
    if (options.site) {
        return platform::unexpected(path + ": a table gives the shift itself: --site is for a TLE");
    }
    if (table->seconds.front() > grid.spanFrom || table->seconds.back() < grid.spanTo) {
        return platform::unexpected(
            path + ": the table runs from " + fixed(table->seconds.front(), 3) + " to " +
            fixed(table->seconds.back(), 3) + ", and the span from " + fixed(grid.spanFrom, 3) +
            " to " + fixed(grid.spanTo, 3) + " (UNIX seconds, UTC)");
    }
    // Linearly between the table's times; past its ends (the margin), its end values.
    ShiftOnGrid shift;
    shift.perHertz.resize(grid.points);
    for (std::size_t i = 0; i < grid.points; ++i) {
        const double utc = std::clamp(grid.at(i), table->seconds.front(), table->seconds.back());
        auto after = std::upper_bound(table->seconds.begin(), table->seconds.end(), utc);
        const std::size_t k = std::clamp<std::size_t>(
            static_cast<std::size_t>(after - table->seconds.begin()), 1, table->seconds.size() - 1);
        const double t0 = table->seconds[k - 1];
        const double t1 = table->seconds[k];
        const double share = (utc - t0) / (t1 - t0);
        shift.perHertz[i] = table->hertz[k - 1] + share * (table->hertz[k] - table->hertz[k - 1]);
    }
    shift.from = path;
    return shift;
}

}  // namespace

platform::Expected<std::vector<ChannelDoppler>, std::string> planDoppler(
    const DopplerOptions& options, wav::Milliseconds start, std::uint32_t rate, std::uint64_t first,
    std::uint64_t frames, const std::vector<double>& sent) {
    // UTC, in seconds since 1970: the recording's clock less its offset.
    const double zeroUtc =
        static_cast<double>(start.time_since_epoch().count()) / 1000 - options.clockOffset;
    Grid grid;
    grid.spanFrom = zeroUtc + static_cast<double>(first) / rate;
    grid.spanTo = grid.spanFrom + static_cast<double>(frames) / rate;
    grid.base = grid.spanFrom - MARGIN;
    grid.points =
        static_cast<std::size_t>(std::ceil((grid.spanTo + MARGIN - grid.base) / GRID)) + 1;
    if (options.text.find_first_not_of(" \t\r\n") == std::string::npos) {
        return platform::unexpected(options.path + ": it holds neither a TLE nor a table");
    }
    const bool orbit = interop::looksLikeTle(options.text);
    platform::Expected<ShiftOnGrid, std::string> shift =
        orbit ? orbitShift(options, grid) : tableShift(options, grid);
    if (!shift) {
        return platform::unexpected(shift.error());
    }
    std::vector<ChannelDoppler> channels;
    for (double hertz : sent) {
        std::vector<double> curve(grid.points);
        double least = 0;
        double most = 0;
        bool seen = false;
        for (std::size_t i = 0; i < grid.points; ++i) {
            // A TLE's shift scales with the frequency sent; a table's is the shift itself.
            curve[i] = orbit ? hertz * shift->perHertz[i] : shift->perHertz[i];
            const double utc = grid.at(i);
            if (utc >= grid.spanFrom - GRID / 2 && utc <= grid.spanTo + GRID / 2) {
                least = seen ? std::min(least, curve[i]) : curve[i];
                most = seen ? std::max(most, curve[i]) : curve[i];
                seen = true;
            }
        }
        auto points = std::make_shared<const dsp::DopplerCurve>(GRID, std::move(curve));
        ChannelDoppler channel;
        channel.rotation =
            std::make_shared<const dsp::DopplerRotation>(points, zeroUtc - grid.base, rate);
        channel.note = ", Doppler from ";
        channel.note += shift->from + ": " + signedHertz(least) + " to " + signedHertz(most) +
                        " Hz" + shift->age;
        channels.push_back(std::move(channel));
    }
    return channels;
}

}  // namespace edit
