// Low-pass filters designed from the numbers asked of them: where the passband ends, where the
// stopband starts and how far down it must be. Kaiser-windowed sinc, odd length, symmetric, so
// that each filter's delay is a whole number of its input samples.
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace dsp {

// Taps at `rate` passing 0..passEdge and `attenuationDb` down from stopEdge up; DC gain 1. The
// bound is measured: Kaiser's estimate of the length is a start, lengthened until it holds.
std::vector<double> lowPass(double passEdge, double stopEdge, double attenuationDb, double rate);

// A half-band filter at `rate`, passing 0..passEdge and `attenuationDb` down from
// rate/2 - passEdge, measured as lowPass's: every other tap but the centre is exactly zero. Its
// length is 4k + 3, so the end taps are not.
std::vector<double> halfBand(double passEdge, double attenuationDb, double rate);

// |H(f)| of symmetric taps, in a few operations a tap.
double amplitudeAt(std::span<const double> taps, double frequency, double rate);

// The largest magnitude of the filter's response from `from` to `to` Hz, sampled finely enough
// for its narrowest lobe (symmetric taps).
double peakResponse(std::span<const double> taps, double from, double to, double rate);

// The filter's response at `frequency` Hz (periodic in `rate`).
std::complex<double> responseAt(std::span<const double> taps, double frequency, double rate);

// H(f) of symmetric taps, real: their delay taken out, a negative value is a sign turned.
double realResponseAt(std::span<const double> taps, double frequency, double rate);

// Kaiser's window, for designs of other shapes than lowPass's: the shape for an attenuation (the
// window is shaped for WINDOW_MARGIN_DB more than the bound, so that a length near Kaiser's
// estimate meets it), the taps a transition of `width` (a fraction of the rate) needs, and the
// window's value at `ratio` (-1 to 1) of its half-length.
inline constexpr double WINDOW_MARGIN_DB = 4;
double kaiserBeta(double attenuationDb);
double kaiserTaps(double attenuationDb, double width);
double kaiserWindow(double ratio, double beta);

}  // namespace dsp
