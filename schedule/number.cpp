/*
 * Reads a decimal number from the front of a text and formats one back, both through the charconv
 * functions. Parsing finds by hand where the number ends, then gives from_chars a copy of that
 * span, so that a decimal comma can become a point, and applies the sign last. An out-of-range
 * result does not say in which direction, so a helper works that out from the digits.
 */
#include "schedule/number.h"

#include "platform/text.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace schedule {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && platform::isAsciiDigit(text[at])) {
        ++at;
    }
    return at;
}

// For a number that from_chars reports as out of range: whether its first significant digit stands
// above the units (it overflowed) or not (it underflowed).
bool overflows(std::string_view mantissa, std::string_view exponent) {
    std::size_t point = mantissa.find('.');
    std::string_view integer = mantissa.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : mantissa.substr(point + 1);
    // The value lies below ten to this power and at or above a tenth of that: "00120" gives 3,
    // "0.001" gives -2.
    std::int64_t position = 0;
    if (std::size_t first = integer.find_first_not_of('0'); first != std::string_view::npos) {
        position = static_cast<std::int64_t>(integer.size() - first);
    } else if (std::size_t first = fraction.find_first_not_of('0');
               first != std::string_view::npos) {
        position = -static_cast<std::int64_t>(first);
    } else {
        // Without a significant digit the value is zero, whatever the exponent.
        return false;
    }
    std::int64_t power = 0;
    for (char c : exponent) {
        // The bound keeps power below 10^10, so an exponent of any length cannot overflow it; the
        // "e" and the sign are passed over.
        if (platform::isAsciiDigit(c) && power < 1'000'000'000) {
            power = power * 10 + (c - '0');
        }
    }
    bool negativePower = exponent.find('-') != std::string_view::npos;
    // "0.001e400" gives -2 + 400, an overflow; "1e-999" gives 1 - 999, an underflow.
    return position + (negativePower ? -power : power) > 0;
}

}  // namespace

double parseLeadingNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // The sign stays outside the span, since from_chars accepts no leading plus.
    std::size_t start = at;
    std::size_t integerEnd = skipDigits(text, at);
    std::size_t end = integerEnd;
    bool hasDigits = integerEnd > start;
    // A comma between digits is a decimal mark, as users of comma locales type it: "2,4".
    const bool decimalComma = hasDigits && end + 1 < text.size() && text[end] == ',' &&
                              platform::isAsciiDigit(text[end + 1]);
    if (end < text.size() && (text[end] == '.' || decimalComma)) {
        std::size_t fractionEnd = skipDigits(text, end + 1);
        // Digits on either side of the point are enough: "5." and ".5" are numbers, "." is not.
        hasDigits = hasDigits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!hasDigits) {
        return 0.0;
    }
    std::size_t mantissaEnd = end;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponentStart = end + 1;
        if (exponentStart < text.size() &&
            (text[exponentStart] == '+' || text[exponentStart] == '-')) {
            ++exponentStart;
        }
        std::size_t exponentEnd = skipDigits(text, exponentStart);
        if (exponentEnd > exponentStart) {
            end = exponentEnd;  // an "e" without digits is not part of the number
        }
    }
    std::string copy(text.substr(start, end - start));
    if (decimalComma) {
        // One character replaces another, so mantissaEnd still marks the same place in the copy.
        copy[integerEnd - start] = '.';
    }
    std::string_view number = copy;
    double value = 0.0;
    auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        std::string_view mantissa = number.substr(0, mantissaEnd - start);
        std::string_view exponent = number.substr(mantissaEnd - start);
        value = overflows(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc{}) {
        value = 0.0;
    }
    return negative ? -value : value;
}

std::string formatGeneral(double value) {
    // Six significant digits stay far below 64 characters even with sign and exponent:
    // "-1.23457e-308" takes 13.
    char text[64];
    auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return error == std::errc{} ? std::string(text, end) : std::string{};
}

}  // namespace schedule
