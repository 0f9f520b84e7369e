/*
 * Turns the text of single options and operands into typed values, or into an error that quotes
 * the text. The readers of one text leave the parsing to helpers and add the range checks and the
 * wording. Above them, spanValues, threadsGiven and dopplerGiven look options up in a parsed
 * Command and settle what an absent one means. OptionReader chains readers over one Command, and
 * dopplerGiven uses it for its numeric options.
 */
#include "edit/cli/option_values.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <tuple>

#include "edit/cli/command_line.h"
#include "edit/plan/import.h"
#include "interop/units.h"
#include "wav/recording_times.h"
#include "wav/wave_output.h"

namespace edit {
namespace {

// T appears only in the return type, so callers have to name it: wrong<double>(...).
template <typename T>
OptionValue<T> wrong(std::string why) {
    return platform::unexpected(std::move(why));
}

}  // namespace

// A number that megahertz would make whole, written without a unit: "145.5" meant as MHz.
bool fractionOfHertz(const std::string& text) {
    // Both halves count: "145" already reads as hertz and gives false, and a word that is no
    // number fails with the M as well. "145.5" fails alone but reads as 145500000 with it.
    return !interop::parseHertz(text) && interop::parseHertz(text + "M");
}

// The megahertz hint is tried only once the text has failed as a frequency, so it changes the
// message and never the result.
OptionValue<std::uint32_t> frequencyValue(const std::string& text) {
    if (std::optional<std::uint32_t> hertz = interop::hertzIn(text, wav::MAX_FREQUENCY_HZ)) {
        return *hertz;
    }
    if (fractionOfHertz(text)) {
        return wrong<std::uint32_t>("not a frequency of whole hertz: " + text + " (" + text +
                                    "M is " + text + " MHz)");
    }
    return wrong<std::uint32_t>("not a frequency of 1 to 4294967295 Hz: " + text);
}

OptionValue<std::uint32_t> rateValue(const std::string& text) {
    if (std::optional<std::uint32_t> hertz = interop::hertzIn(text, wav::MAX_SAMPLE_RATE_HZ)) {
        return *hertz;
    }
    if (fractionOfHertz(text)) {
        return wrong<std::uint32_t>("not a rate of whole hertz: " + text + " (" + text + "M is " +
                                    text + " MHz)");
    }
    return wrong<std::uint32_t>("not a rate of 1 to 1073741823 Hz: " + text);
}

// Zero passes. Only the upper bound is checked, so the cast relies on parseHertz giving no
// negative number when its second argument is left out.
OptionValue<std::uint32_t> widthValue(const std::string& text) {
    std::optional<std::int64_t> width = interop::parseHertz(text);
    if (!width || *width > static_cast<std::int64_t>(wav::MAX_FREQUENCY_HZ)) {
        return wrong<std::uint32_t>("not a width in hertz: " + text);
    }
    return static_cast<std::uint32_t>(*width);
}

OptionValue<std::int64_t> offsetValue(const std::string& text) {
    constexpr auto LARGEST = static_cast<std::int64_t>(wav::MAX_FREQUENCY_HZ);
    std::optional<std::int64_t> offset = interop::parseHertz(text, true);
    // Picks the wording only: a failed text with a point, made up of number and unit characters,
    // is told about whole hertz, while "1.2x" gets the general message below.
    if (!offset && text.find('.') != std::string::npos &&
        text.find_first_not_of("+-0123456789.kMGHz") == std::string::npos) {
        return wrong<std::int64_t>("an offset must be whole hertz: " + text);
    }
    if (!offset || *offset < -LARGEST || *offset > LARGEST) {
        return wrong<std::int64_t>("not an offset in hertz: " + text);
    }
    return *offset;
}

OptionValue<std::uint64_t> sizeValue(const std::string& text) {
    if (std::optional<std::uint64_t> size = parseSize(text)) {
        return *size;
    }
    return wrong<std::uint64_t>("not a size: " + text);
}

OptionValue<Decimal> secondsValue(const std::string& text) {
    if (std::optional<Decimal> seconds = parseDecimal(text)) {
        return *seconds;
    }
    return wrong<Decimal>("not a number of seconds: " + text);
}

OptionValue<unsigned> threadsValue(const std::string& text) {
    std::optional<Decimal> count = parseDecimal(text);
    // Any decimal places are refused, as is 0. The upper bound keeps the cast below from dropping
    // bits of a 32-bit unsigned.
    if (!count || count->digits != 0 || count->units == 0 || count->units > 0xFFFFFFFF) {
        return wrong<unsigned>("not a number of threads: " + text);
    }
    return static_cast<unsigned>(count->units);
}

OptionValue<Gain> gainValue(const std::string& text) {
    if (text == "auto") {
        // The 0 dB is a placeholder; automatic tells the caller to work out the gain.
        return Gain{0, true};
    }
    std::optional<double> db = interop::signedDecimal(text);
    if (!db) {
        return wrong<Gain>("not a gain in dB: " + text);
    }
    // Full scale times the gain rounds to 0: nothing of any channel would be left.
    if (32768 * std::pow(10.0, *db / 20) < 0.5) {
        // The border lies near -96.3 dB: -96 leaves about 0.52 and passes, -97 leaves about 0.46
        // and ends here. There is no upper limit.
        return wrong<Gain>("a gain of " + text + " dB leaves every sample 0");
    }
    return Gain{*db, false};
}

// The verb's own word goes into the message, as in "not a time to cut from: ...". The signature
// must stay the same as toValue's, because spanValues keeps both in one list.
OptionValue<CutPoint> fromValue(const std::string& text, std::string_view doing) {
    if (std::optional<CutPoint> from = parseFrom(text)) {
        return *from;
    }
    return wrong<CutPoint>("not a time to " + std::string(doing) + " from: " + text);
}

OptionValue<CutPoint> toValue(const std::string& text, std::string_view doing) {
    if (std::optional<CutPoint> to = parseTo(text)) {
        return *to;
    }
    return wrong<CutPoint>("not a time to " + std::string(doing) + " to: " + text);
}

// A point whose option is absent keeps what the caller put there. When --to is wrong, `from` may
// already have been overwritten. Whether the two are in order is not compared here.
platform::Expected<void, std::string> spanValues(const Command& command, std::string_view doing,
                                                 CutPoint& from, CutPoint& to) {
    // The list compiles only while both tuples have one type, which the shared signature of the
    // two readers provides.
    for (auto [name, value, point] :
         {std::tuple{"--from", &fromValue, &from}, std::tuple{"--to", &toValue, &to}}) {
        if (std::optional<std::string> text = command.value(name)) {
            OptionValue<CutPoint> read = value(*text, doing);
            if (!read) {
                return platform::unexpected(read.error());
            }
            *point = *read;
        }
    }
    return {};
}

OptionValue<wav::Milliseconds> startValue(const std::string& text) {
    if (std::optional<wav::Milliseconds> start = wav::parseIsoTime(text)) {
        return *start;
    }
    return wrong<wav::Milliseconds>("not a time (YYYY-MM-DDTHH:MM:SS[.f]Z, or +HH:MM for Z): " +
                                    text);
}

OptionValue<std::int32_t> utcOffsetValue(const std::string& text) {
    if (std::optional<std::int32_t> offset = wav::parseUtcOffset(text)) {
        return *offset;
    }
    return wrong<std::int32_t>("not an offset from UTC (+HH:MM or -HH:MM): " + text);
}

OptionValue<wav::SampleFormat> typeValue(const std::string& text) {
    if (std::optional<wav::SampleFormat> type = typeNamed(text)) {
        return *type;
    }
    return wrong<wav::SampleFormat>("not a type of I/Q samples: " + text);
}

// Unlike widthValue, this refuses 0 as well.
OptionValue<std::uint32_t> deviationValue(const std::string& text) {
    std::optional<std::int64_t> hertz = interop::parseHertz(text);
    if (!hertz || *hertz <= 0 || *hertz > static_cast<std::int64_t>(wav::MAX_FREQUENCY_HZ)) {
        return wrong<std::uint32_t>("not a deviation in Hz: " + text);
    }
    return static_cast<std::uint32_t>(*hertz);
}

// Zero is accepted and means no de-emphasis; negative values are refused.
OptionValue<double> deemphasisValue(const std::string& text) {
    std::optional<double> us = interop::signedDecimal(text);
    if (!us || *us < 0) {
        return wrong<double>("not a time constant in microseconds: " + text);
    }
    return *us;
}

OptionValue<double> clockOffsetValue(const std::string& text) {
    if (std::optional<double> seconds = interop::signedDecimal(text)) {
        return *seconds;
    }
    return wrong<double>("not a clock offset in seconds: " + text);
}

// Defined here because the header only declares Command, while the template that calls this stands
// in the header. The reader holds a reference, so the Command must outlive it.
std::optional<std::string> OptionReader::given(std::string_view name) const {
    return command_.value(name);
}

OptionValue<unsigned> threadsGiven(const Command& command) {
    // hardware_concurrency may return 0 when the count is unknown; without the max, the cap below
    // would then give 0 threads.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::optional<std::string> text = command.value("--threads");
    if (!text) {
        return cores;
    }
    OptionValue<unsigned> count = threadsValue(*text);
    if (!count) {
        return count;
    }
    // Capped only after the text was checked: on 8 cores "64" becomes 8, while "0" has already
    // been refused.
    return std::min(*count, cores);
}

OptionValue<dsp::Site> siteValue(const std::string& text) {
    dsp::Site site;
    std::vector<std::optional<double>> parts;
    std::size_t at = 0;
    for (;;) {
        std::size_t comma = text.find(',', at);
        // For the last part comma is npos, and substr clips the huge length to the end of the
        // text. After a trailing comma `at` equals the text's size, where substr still gives an
        // empty part instead of throwing.
        parts.push_back(interop::signedDecimal(text.substr(at, comma - at)));
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    // Asks whether each part holds a value, so a latitude of 0 counts. The condition below tests
    // this and the number of parts before it dereferences the first two.
    const bool numbers = std::all_of(parts.begin(), parts.end(),
                                     [](const std::optional<double>& part) { return part; });
    // East longitudes from -180 to 180, or from 0 to 360.
    if ((parts.size() != 2 && parts.size() != 3) || !numbers || std::abs(*parts[0]) > 90 ||
        *parts[1] < -180 || *parts[1] > 360) {
        return wrong<dsp::Site>("not a site LAT,LON[,ALT] (degrees north and east, metres): " +
                                text);
    }
    site.latitude = *parts[0];
    // Kept as written: 270 is not folded to -90.
    site.longitude = *parts[1];
    site.altitude = parts.size() == 3 ? *parts[2] : 0;
    return site;
}

// Has three outcomes: an error, success holding an empty optional when no correction is asked for,
// and success holding the options. Callers must test the outer result before the inner one.
OptionValue<std::optional<DopplerOptions>> dopplerGiven(const Command& command) {
    std::optional<std::string> file = command.value("--doppler");
    if (!file) {
        for (const char* needs : {"--site", "--clock-offset", "--satellite"}) {
            if (command.has(needs)) {
                // Refused rather than ignored, since these options have no effect without a
                // Doppler file.
                return wrong<std::optional<DopplerOptions>>(std::string(needs) +
                                                            " goes with --doppler FILE");
            }
        }
        return std::optional<DopplerOptions>{};
    }
    DopplerOptions options;
    options.path = *file;
    options.satellite = command.value("--satellite");
    OptionReader read(command);
    // A wrong --site is reported ahead of a wrong --clock-offset, whatever their order on the
    // command line. An absent option leaves its field at the default.
    read("--site", siteValue, options.site)("--clock-offset", clockOffsetValue,
                                            options.clockOffset);
    if (read.wrong()) {
        return wrong<std::optional<DopplerOptions>>(*read.wrong());
    }
    return std::optional<DopplerOptions>{options};
}

}  // namespace edit
