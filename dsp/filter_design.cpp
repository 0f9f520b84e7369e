#include "dsp/filter_design.h"

#include <cmath>
#include <numbers>

namespace dsp {
namespace {

// I0, the zeroth-order modified Bessel function of the first kind, by its series.
double besselI0(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 200 && term > sum * 1e-17; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// Kaiser's estimates: the window's shape for the attenuation, and the taps a transition of
// `width` (a fraction of the rate) needs.
double kaiserBeta(double attenuationDb) {
    if (attenuationDb > 50) {
        return 0.1102 * (attenuationDb - 8.7);
    }
    if (attenuationDb >= 21) {
        return 0.5842 * std::pow(attenuationDb - 21, 0.4) + 0.07886 * (attenuationDb - 21);
    }
    return 0;
}

std::size_t kaiserOrder(double attenuationDb, double width) {
    return static_cast<std::size_t>(std::ceil((attenuationDb - 7.95) / (14.36 * width)));
}

// sinc at `cutoff` (a fraction of the rate) under a Kaiser window of `length` taps.
std::vector<double> windowedSinc(double cutoff, std::size_t length, double beta) {
    std::vector<double> taps(length);
    double middle = static_cast<double>(length - 1) / 2;
    double sum = 0;
    for (std::size_t n = 0; n < length; ++n) {
        double t = static_cast<double>(n) - middle;
        double ratio = middle == 0 ? 0 : t / middle;
        double window =
            besselI0(beta * std::sqrt(std::max(0.0, 1 - ratio * ratio))) / besselI0(beta);
        double x = 2 * cutoff * t;
        double sinc = t == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        taps[n] = 2 * cutoff * sinc * window;
        sum += taps[n];
    }
    for (double& tap : taps) {
        tap /= sum;
    }
    return taps;
}

}  // namespace

std::vector<double> lowPass(double passEdge, double stopEdge, double attenuationDb, double rate) {
    double width = (stopEdge - passEdge) / rate;
    std::size_t length = kaiserOrder(attenuationDb, width) + 1;
    length += length % 2 == 0 ? 1 : 0;
    return windowedSinc((passEdge + stopEdge) / 2 / rate, length, kaiserBeta(attenuationDb));
}

std::vector<double> halfBand(double passEdge, double attenuationDb, double rate) {
    double width = (rate / 2 - 2 * passEdge) / rate;
    std::size_t length = kaiserOrder(attenuationDb, width) + 1;
    while (length % 4 != 3) {
        ++length;
    }
    std::vector<double> taps = windowedSinc(0.25, length, kaiserBeta(attenuationDb));
    std::size_t middle = (length - 1) / 2;
    // The sinc's zeros, exact: they are skipped, not multiplied.
    double sum = 0;
    for (std::size_t n = 0; n < length; ++n) {
        if (n != middle && (n - middle) % 2 == 0) {
            taps[n] = 0;
        }
        sum += taps[n];
    }
    for (double& tap : taps) {
        tap /= sum;
    }
    return taps;
}

std::complex<double> responseAt(std::span<const double> taps, double frequency, double rate) {
    std::complex<double> sum = 0;
    double middle = static_cast<double>(taps.size() - 1) / 2;
    for (std::size_t n = 0; n < taps.size(); ++n) {
        double angle = -2 * std::numbers::pi * frequency / rate * (static_cast<double>(n) - middle);
        sum += taps[n] * std::polar(1.0, angle);
    }
    return sum;
}

}  // namespace dsp
