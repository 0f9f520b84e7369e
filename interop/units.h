// Numbers of hertz as people and recorders write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace interop {

// Decimal digits with an optional point and fraction and an optional exponent ("145.5e6"), then a
// unit: none, "k", "M", "G", "Hz", "kHz", "MHz" or "GHz", in that case ("5m" is no frequency). With
// `signAllowed`, a leading "+" or "-". The whole number of hertz it comes to, or nothing when it is
// not one (or is past 10^15).
std::optional<std::int64_t> parseHertz(std::string_view text, bool signAllowed = false);

// A number of hertz from 1 to `largest`, as FREQ and RATE are written.
std::optional<std::uint32_t> hertzIn(std::string_view text, std::uint64_t largest);

// Decimal digits with an optional point and fraction, and an optional sign: "-3.5", "12".
std::optional<double> signedDecimal(std::string_view text);

}  // namespace interop
