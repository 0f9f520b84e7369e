/*
 * Turns decimal text into numbers, for hertz without floating point. parseHertz peels the sign off
 * the front and the unit and exponent off the back, gathers the remaining digits into one integer
 * and scales it by a power of ten, so a value is exact or refused. hertzIn puts a range on that
 * result; signedDecimal is a separate reader that works in doubles and takes neither unit nor
 * exponent.
 */
#include "interop/units.h"

#include <array>
#include <string>
#include <utility>

#include "platform/text.h"

namespace interop {

std::optional<std::int64_t> parseHertz(std::string_view text, bool signAllowed) {
    bool negative = false;
    if (signAllowed && !text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    constexpr std::array<std::pair<std::string_view, unsigned>, 7> UNITS = {
        {{"GHz", 9}, {"MHz", 6}, {"kHz", 3}, {"Hz", 0}, {"G", 9}, {"M", 6}, {"k", 3}}};
    int exponent = 0;
    // The longer units come first: "Hz" tried before "GHz" would match "2GHz" and leave a "G"
    // among the digits.
    for (const auto& [unit, power] : UNITS) {
        if (text.ends_with(unit)) {
            exponent = static_cast<int>(power);
            text.remove_suffix(unit.size());
            break;
        }
    }
    // An exponent as programs print numbers: "145.5e6", "2.4E+6".
    if (std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
        std::string_view power = text.substr(e + 1);
        text = text.substr(0, e);
        const bool down = power.starts_with('-');
        if (down || power.starts_with('+')) {
            power.remove_prefix(1);
        }
        // Two digits at most, so std::stoi cannot throw on a huge exponent.
        if (power.empty() || power.size() > 2 || !platform::allDigits(power)) {
            return std::nullopt;
        }
        const int value = std::stoi(std::string(power));
        exponent += down ? -value : value;
    }
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    // A digit is needed on both sides of a point, and 15 digits in all (leading zeros count) keep
    // the integer below 10^15.
    if (whole.empty() || (dot != std::string_view::npos && fraction.empty()) ||
        whole.size() + fraction.size() > 15) {
        return std::nullopt;
    }
    std::int64_t digits = 0;
    for (std::string_view part : {whole, fraction}) {
        for (char c : part) {
            if (!platform::isAsciiDigit(c)) {
                return std::nullopt;
            }
            digits = digits * 10 + (c - '0');
        }
    }
    // digits / 10^decimals * 10^exponent, which must be whole.
    int decimals = static_cast<int>(fraction.size()) - exponent;
    exponent = 0;
    if (decimals < 0) {
        exponent = -decimals;
        decimals = 0;
    }
    // "145.5e6" has digits 1455 and decimals 1 - 6 = -5, so it skips this loop and gains five
    // zeros below. "1.2345k" has decimals 4 - 3 = 1 and ends in 5: refused.
    for (; decimals > 0; --decimals) {
        if (digits % 10 != 0) {
            return std::nullopt;
        }
        digits /= 10;
    }
    for (; exponent > 0; --exponent) {
        // Tested before multiplying, so the product cannot overflow; zero passes whatever the
        // exponent.
        if (digits > 1'000'000'000'000'000) {
            return std::nullopt;
        }
        digits *= 10;
    }
    return negative ? -digits : digits;
}

std::optional<std::uint32_t> hertzIn(std::string_view text, std::uint64_t largest) {
    std::optional<std::int64_t> hertz = parseHertz(text);
    // Below 1 is refused before the unsigned cast. `largest` must itself fit 32 bits for the
    // narrowing to keep the value.
    if (!hertz || *hertz < 1 || static_cast<std::uint64_t>(*hertz) > largest) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*hertz);
}

std::optional<double> signedDecimal(std::string_view text) {
    bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || (dot != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    double value = 0;
    for (char c : whole) {
        if (!platform::isAsciiDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    double scale = 1;
    for (char c : fraction) {
        if (!platform::isAsciiDigit(c)) {
            return std::nullopt;
        }
        scale /= 10;
        value += (c - '0') * scale;
    }
    return negative ? -value : value;
}

}  // namespace interop
