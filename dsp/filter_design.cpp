/*
 * Designs linear-phase FIR low-pass filters by trial: Kaiser's formulas give a window shape and a
 * first length, a windowed sinc is built, and its stopband is measured. lowPass and halfBand
 * lengthen the filter and build it again until the measured peak is within the bound. The
 * measurement reads only the centre tap and those after it, so it holds only for taps that are
 * symmetric and odd in number, as both designs keep them.
 */
#include "dsp/filter_design.h"

#include <cmath>
#include <numbers>

namespace dsp {
namespace {

// I0, the zeroth-order modified Bessel function of the first kind, by its series.
double besselI0(double x) {
    double sum = 1;
    double term = 1;
    // Stops once a term no longer changes the sum in double precision; the cap of 200 bounds the
    // loop for large x.
    for (int k = 1; k < 200 && term > sum * 1e-17; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

}  // namespace

double kaiserBeta(double attenuationDb) {
    if (attenuationDb > 50) {
        return 0.1102 * (attenuationDb - 8.7);
    }
    if (attenuationDb >= 21) {
        return 0.5842 * std::pow(attenuationDb - 21, 0.4) + 0.07886 * (attenuationDb - 21);
    }
    return 0;
}

double kaiserTaps(double attenuationDb, double width) {
    return (attenuationDb - 7.95) / (14.36 * width);
}

// The clamp keeps rounding at the window's ends, where ratio is ±1, from putting a negative number
// under the root.
double kaiserWindow(double ratio, double beta) {
    return besselI0(beta * std::sqrt(std::max(0.0, 1 - ratio * ratio))) / besselI0(beta);
}

namespace {

std::size_t kaiserOrder(double attenuationDb, double width) {
    return static_cast<std::size_t>(std::ceil(kaiserTaps(attenuationDb, width)));
}

// sinc at `cutoff` (a fraction of the rate) under a Kaiser window of `length` taps.
std::vector<double> windowedSinc(double cutoff, std::size_t length, double beta) {
    std::vector<double> taps(length);
    double middle = static_cast<double>(length - 1) / 2;
    double sum = 0;
    for (std::size_t n = 0; n < length; ++n) {
        double t = static_cast<double>(n) - middle;
        // A single tap has no half-length to divide by, so it takes the window's centre value.
        double ratio = middle == 0 ? 0 : t / middle;
        double window = kaiserWindow(ratio, beta);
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

// The bound is an amplitude ratio: 60 dB down means a peak of at most 0.001.
bool meets(std::span<const double> taps, double stopEdge, double attenuationDb, double rate) {
    return peakResponse(taps, stopEdge, rate / 2, rate) <= std::pow(10.0, -attenuationDb / 20);
}

std::vector<double> halfBandOf(std::size_t length, double beta) {
    std::vector<double> taps = windowedSinc(0.25, length, beta);
    std::size_t middle = (length - 1) / 2;
    // The sinc's zeros, exact: they are skipped, not multiplied.
    double sum = 0;
    for (std::size_t n = 0; n < length; ++n) {
        // For n below middle the unsigned difference wraps, but modulo a power of two, so its
        // parity is still right.
        if (n != middle && (n - middle) % 2 == 0) {
            taps[n] = 0;
        }
        sum += taps[n];
    }
    // Normalised again, since the zeroed taps held rounding residue that counted in the first sum.
    for (double& tap : taps) {
        tap /= sum;
    }
    return taps;
}

}  // namespace

std::vector<double> lowPass(double passEdge, double stopEdge, double attenuationDb, double rate) {
    double width = (stopEdge - passEdge) / rate;
    double beta = kaiserBeta(attenuationDb + WINDOW_MARGIN_DB);
    // For 80 dB and a width of 0.1, the estimate is (84 - 7.95) / 1.436 = 52.96, so order 53 and
    // 54 taps, made 55 below to have a centre tap. The stop edge must lie above the pass edge, or
    // the width gives no usable length.
    std::size_t length = kaiserOrder(attenuationDb + WINDOW_MARGIN_DB, width) + 1;
    length += length % 2 == 0 ? 1 : 0;
    for (;; length += 2) {
        std::vector<double> taps = windowedSinc((passEdge + stopEdge) / 2 / rate, length, beta);
        if (meets(taps, stopEdge, attenuationDb, rate)) {
            return taps;
        }
    }
}

std::vector<double> halfBand(double passEdge, double attenuationDb, double rate) {
    // The band edges mirror each other about rate/4: at 48000 Hz, passing 10000 puts the stop edge
    // at 14000 and the width at 4000 / 48000. passEdge must stay below rate/4.
    double width = (rate / 2 - 2 * passEdge) / rate;
    double beta = kaiserBeta(attenuationDb + WINDOW_MARGIN_DB);
    std::size_t length = kaiserOrder(attenuationDb + WINDOW_MARGIN_DB, width) + 1;
    // With 4k + 3 taps the centre index is odd, so the end taps lie an odd distance from it and
    // are not among the zeros.
    while (length % 4 != 3) {
        ++length;
    }
    for (;; length += 4) {
        std::vector<double> taps = halfBandOf(length, beta);
        if (meets(taps, rate / 2 - passEdge, attenuationDb, rate)) {
            return taps;
        }
    }
}

double amplitudeAt(std::span<const double> taps, double frequency, double rate) {
    return std::abs(realResponseAt(taps, frequency, rate));
}

double realResponseAt(std::span<const double> taps, double frequency, double rate) {
    // H(f) = h[m] + 2 Σ h[m + k] cos(2π f k / rate) for symmetric taps, each cosine by the
    // recurrence cos((k + 1)θ) = 2 cos θ cos kθ - cos((k - 1)θ): two operations a tap.
    const std::size_t middle = (taps.size() - 1) / 2;
    const double c1 = std::cos(2 * std::numbers::pi * frequency / rate);
    double previous = 1;
    double current = c1;
    double sum = taps[middle];
    for (std::size_t k = 1; k <= middle; ++k) {
        sum += 2 * taps[middle + k] * current;
        double next = 2 * c1 * current - previous;
        previous = current;
        current = next;
    }
    return sum;
}

double peakResponse(std::span<const double> taps, double from, double to, double rate) {
    // Lobes are about rate / taps wide, so this puts some sixteen points on each; min below makes
    // the last point land on `to` itself.
    const double step = rate / (16.0 * static_cast<double>(taps.size()));
    const auto points = static_cast<std::size_t>(std::ceil((to - from) / step)) + 1;
    double peak = 0;
    for (std::size_t i = 0; i < points; ++i) {
        peak = std::max(
            peak, amplitudeAt(taps, std::min(to, from + static_cast<double>(i) * step), rate));
    }
    return peak;
}

// Sums every tap directly, so it needs no symmetry; the phase is taken about the middle, which
// removes the delay.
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
