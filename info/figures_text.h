// How capwav-info's blocks write their figures: printf's digits (never a "-0"), and levels in
// dBFS, "-inf dBFS" for none.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace info {

inline std::string fixed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value + 0.0);
    return text;
}

// A power as a fraction of full scale's.
inline std::string dbfsOfPower(double power) {
    return power > 0 ? fixed("%.2f dBFS", 10 * std::log10(power)) : "-inf dBFS";
}

// An amplitude as a fraction of full scale.
inline std::string dbfsOfAmplitude(double ratio) {
    return ratio > 0 ? fixed("%.2f dBFS", 20 * std::log10(ratio)) : "-inf dBFS";
}

}  // namespace info
