/*
 * Turns the words for a cut's ends and for a byte size into numbers, and times into frame counts,
 * in integers throughout. parseFrom and parseTo share parseCommon, which tries plain seconds, then
 * a clock time, then a date and time. Both time forms send their fraction through parseDecimal, so
 * one rounding rule holds for seconds and clocks alike. framesIn and framesInMilliseconds end in
 * roundedFrames, whose 64-bit arithmetic relies on parseDecimal keeping at most nine decimals.
 * Text that does not parse gives an empty optional.
 */
#include "edit/plan/edit_times.h"

#include "platform/text.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace edit {
namespace {

constexpr unsigned MAX_WHOLE_DIGITS = 10;  // with 9 decimals, still inside 64 bits
constexpr unsigned MAX_DECIMALS = 9;

// floor(a * rate / scale + 1/2) in 64 bits, without the 128-bit product a 32-bit build lacks: the
// whole scales of `a` first, then its remainder. Past 2^64 frames it saturates.
std::uint64_t roundedFrames(std::uint64_t a, std::uint64_t scale, std::uint32_t rate) {
    std::uint64_t whole = a / scale;
    std::uint64_t rest = a % scale;  // below 10^9, so rest * rate * 2 fits
    // Dividing the limit tests the product before it is made. A rate of 0 must not reach that
    // division; it falls through and gives 0 frames.
    if (rate != 0 && whole > (UINT64_MAX - 1) / rate) {
        return UINT64_MAX;
    }
    std::uint64_t frames = whole * rate;
    // Doubling both sides adds the half without a fraction. 2.5 s at rate 3 is a = 25, scale = 10:
    // whole is 2 and rest 5, so frames is 6, part is (5 * 3 * 2 + 10) / 20 = 2, and the result 8.
    std::uint64_t part = (rest * rate * 2 + scale) / (2 * scale);
    return frames > UINT64_MAX - part ? UINT64_MAX : frames + part;
}

// An instant to the nanosecond: milliseconds, and nanoseconds past the last of them.
struct Instant {
    std::int64_t milliseconds = 0;
    std::uint32_t nanoseconds = 0;
};

// "HH:MM:SS" with an optional fraction of any number of decimals (as SigMF and other tools write
// them: 6 or 9), of the day, to the nanosecond.
std::optional<Instant> parseClock(std::string_view text) {
    std::optional<unsigned> hours = platform::digitsAt(text, 0, 2);
    std::optional<unsigned> minutes = platform::digitsAt(text, 3, 2);
    std::optional<unsigned> seconds = platform::digitsAt(text, 6, 2);
    // The colons are looked at only once the three fields have been read. A leap second's :60 is
    // refused, as is 24:00:00.
    if (!hours || !minutes || !seconds || text[2] != ':' || text[5] != ':' || *hours > 23 ||
        *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    std::int64_t milliseconds = (*hours * 3600 + *minutes * 60 + *seconds) * std::int64_t{1000};
    if (text.size() == 8) {
        return Instant{milliseconds, 0};
    }
    if (text[8] != '.') {
        return std::nullopt;
    }
    // parseDecimal insists on a whole part, so ".75" goes in as "0.75" and gives 75 units with 2
    // digits. A bare "." becomes "0." and is refused.
    std::optional<Decimal> fraction = parseDecimal("0" + std::string(text.substr(8)));
    if (!fraction) {
        return std::nullopt;
    }
    std::uint64_t nanoseconds = fraction->units;  // of the second: 0 to 10^9, rounded
    // Brought to nine decimals, 75 becomes 750,000,000, which is 750 ms and 0 ns. A fraction that
    // rounds up to a full second adds 1000 ms, so 23:59:59.9999999999 gives 86,400,000, just past
    // the day's last millisecond; parseDateTime's sum carries that into the next day.
    for (unsigned i = fraction->digits; i < MAX_DECIMALS; ++i) {
        nanoseconds *= 10;
    }
    return Instant{milliseconds + static_cast<std::int64_t>(nanoseconds / 1'000'000),
                   static_cast<std::uint32_t>(nanoseconds % 1'000'000)};
}

// "YYYY-MM-DDTHH:MM:SS[.f]Z" since 1970-01-01.
std::optional<Instant> parseDateTime(std::string_view text) {
    // 20 is the length without a fraction; testing it first keeps the fixed positions inside the
    // text.
    if (text.size() < 20 || text.back() != 'Z' || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T') {
        return std::nullopt;
    }
    std::optional<unsigned> year = platform::digitsAt(text, 0, 4);
    std::optional<unsigned> month = platform::digitsAt(text, 5, 2);
    std::optional<unsigned> day = platform::digitsAt(text, 8, 2);
    // Drops the 11 characters through the T and the final Z: a text of 20 leaves the 8 that
    // parseClock takes as a time without a fraction.
    std::optional<Instant> clock = parseClock(text.substr(11, text.size() - 12));
    if (!year || !month || !day || !clock) {
        return std::nullopt;
    }
    using namespace std::chrono;
    year_month_day date{std::chrono::year{static_cast<int>(*year)}, std::chrono::month{*month},
                        std::chrono::day{*day}};
    // Digits alone would let through a day its month lacks, such as 2027-02-29.
    if (!date.ok()) {
        return std::nullopt;
    }
    return Instant{duration_cast<milliseconds>(sys_days{date}.time_since_epoch()).count() +
                       clock->milliseconds,
                   clock->nanoseconds};
}

std::optional<CutPoint> parseCommon(std::string_view text) {
    CutPoint point;
    point.text = std::string(text);
    // The order of the three tries does not decide the kind: a decimal holds only digits and a
    // point, while the other forms need separators at fixed places.
    if (std::optional<Decimal> seconds = parseDecimal(text)) {
        point.kind = CutPoint::Kind::seconds;
        point.seconds = *seconds;
        return point;
    }
    if (std::optional<Instant> clock = parseClock(text)) {
        point.kind = CutPoint::Kind::clock;
        point.milliseconds = clock->milliseconds;
        point.nanoseconds = clock->nanoseconds;
        return point;
    }
    if (std::optional<Instant> instant = parseDateTime(text)) {
        point.kind = CutPoint::Kind::dateTime;
        point.milliseconds = instant->milliseconds;
        point.nanoseconds = instant->nanoseconds;
        return point;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Decimal> parseDecimal(std::string_view text) {
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    // The fraction is checked in full here because its digits past the ninth are cut off before
    // the loop below could see them. The whole part's digits are left to that loop.
    if (whole.empty() || whole.size() > MAX_WHOLE_DIGITS ||
        (dot != std::string_view::npos && fraction.empty()) ||
        !std::all_of(fraction.begin(), fraction.end(), platform::isAsciiDigit)) {
        return std::nullopt;
    }
    // The digits past the nanosecond round it: half of one and more carries.
    const bool roundUp = fraction.size() > MAX_DECIMALS && fraction[MAX_DECIMALS] >= '5';
    fraction = fraction.substr(0, MAX_DECIMALS);
    Decimal decimal;
    for (std::string_view part : {whole, fraction}) {
        for (char c : part) {
            if (!platform::isAsciiDigit(c)) {
                return std::nullopt;
            }
            decimal.units = decimal.units * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    // The carry may run into the whole part: 0.9999999999 becomes 10^9 units with 9 digits,
    // exactly one second. The largest result, 10^19, still fits the unsigned 64 bits.
    decimal.units += roundUp ? 1 : 0;
    decimal.digits = static_cast<unsigned>(fraction.size());
    return decimal;
}

std::uint64_t framesIn(Decimal seconds, std::uint32_t rate) {
    std::uint64_t scale = 1;
    // The scale is 10^digits. Digits must stay at nine or fewer, as parseDecimal leaves them, or
    // roundedFrames can overflow.
    for (unsigned i = 0; i < seconds.digits; ++i) {
        scale *= 10;
    }
    return roundedFrames(seconds.units, scale, rate);
}

std::uint64_t framesInMilliseconds(std::uint64_t milliseconds, std::uint32_t rate) {
    return roundedFrames(milliseconds, 1000, rate);
}

std::optional<CutPoint> parseFrom(std::string_view text) {
    return parseCommon(text);
}

std::optional<CutPoint> parseTo(std::string_view text) {
    if (text == "end") {
        CutPoint point;
        point.kind = CutPoint::Kind::end;
        point.text = "end";
        return point;
    }
    if (text.starts_with('+')) {
        // "+" alone leaves an empty text and "+-1" a sign, and parseDecimal refuses both.
        std::optional<Decimal> seconds = parseDecimal(text.substr(1));
        if (!seconds) {
            return std::nullopt;
        }
        CutPoint point;
        point.kind = CutPoint::Kind::after;
        point.seconds = *seconds;
        point.text = std::string(text);
        return point;
    }
    return parseCommon(text);
}

std::optional<std::uint64_t> parseSize(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'M' || text.back() == 'G')) {
        unit = text.back() == 'K' ? 1024 : text.back() == 'M' ? 1024 * 1024 : 1024 * 1024 * 1024;
        text.remove_suffix(1);
    }
    // 18 digits stay below 10^18, so the sum below cannot overflow. The empty test also catches a
    // lone "G", its suffix already removed.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (!platform::isAsciiDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Tested by division, since the product could wrap. For G the limit is 2^63 / 2^30 =
    // 8,589,934,592, so 8589934592G, exactly 2^63, passes and one more is refused.
    if (value > (std::uint64_t{1} << 63) / unit) {
        return std::nullopt;
    }
    return value * unit;
}

}  // namespace edit
