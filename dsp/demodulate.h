// What turns a channel's complex samples into audio: the phase steps of FM, its de-emphasis, the
// envelope of AM and the sideband of SSB. Each runs over the samples in order and keeps what it
// needs of the last run, so that a channel demodulated in pieces is the same as in one.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

namespace dsp {

// FM: the argument of z[n] × conj(z[n - 1]), the phase step into each sample in radians, exact
// through ±π: the instantaneous frequency half a sample before sample n, in parts of 2π of the
// rate. `before` is the sample before the first (0 before a channel's first: a step of 0), so
// that pieces of a channel, each with the sample before it, give what one run gives.
void phaseSteps(const std::complex<float>* in, std::size_t count, std::complex<float> before,
                float* out);

// Broadcast FM's de-emphasis: the one-pole low-pass of time constant `seconds`, 1 ÷ (1 + j2πfτ),
// by impulse invariance: y[n] = a y[n - 1] + (1 - a) x[n], a = e^(-1 ÷ (τ × rate)). In place.
class Deemphasis {
  public:
    Deemphasis(double seconds, double rate);
    void run(float* values, std::size_t count);
    // Its response's magnitude at `frequency`.
    double gainAt(double frequency) const;

  private:
    double a_;
    double rate_;
    double state_ = 0;
};

// SSB: Re(z[n] × e^(j2π shift n ÷ rate)), a channel centred on its sideband's middle brought back
// so that the carrier is at 0 Hz: `shift` +width/2 for the upper sideband (upright), -width/2 for
// the lower (turned upright by taking the real part). n counts from the channel's first sample
// (`first` is the first one's n), the phase exact in integers.
void sidebandAudio(const std::complex<float>* in, std::size_t count, std::int64_t first,
                   std::int64_t shift, std::uint32_t rate, float* out);

}  // namespace dsp
