// Low-pass filters designed from the numbers asked of them: where the passband ends, where the
// stopband starts and how far down it must be. Kaiser-windowed sinc, odd length, symmetric, so
// that each filter's delay is a whole number of its input samples.
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace dsp {

// Taps at `rate` passing 0..passEdge and `attenuationDb` down from stopEdge up; DC gain 1.
std::vector<double> lowPass(double passEdge, double stopEdge, double attenuationDb, double rate);

// A half-band filter at `rate`, passing 0..passEdge and down from rate/2 - passEdge: every other
// tap but the centre is exactly zero. Its length is 4k + 3, so the end taps are not.
std::vector<double> halfBand(double passEdge, double attenuationDb, double rate);

// The filter's response at `frequency` Hz (periodic in `rate`).
std::complex<double> responseAt(std::span<const double> taps, double frequency, double rate);

}  // namespace dsp
