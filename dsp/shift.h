// The frequency shift that brings a channel to 0 Hz, exact over any length: the phase of sample n
// is (offset × n) mod rate in integers, so a tone at the channel's centre stays at 0 Hz after
// hours instead of drifting as a running phase would.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/kernels.h"

namespace dsp {

class Shift {
  public:
    // Moves what is at `offset` Hz of a signal sampled at `rate` to 0 Hz, by `kernel`'s shift.
    Shift(std::int64_t offset, std::uint32_t rate, const Kernel& kernel = bestKernel());

    // (offset × n) mod rate: sample n's phase in parts of a turn; n may lie before sample 0.
    std::uint32_t phaseOf(std::int64_t n) const;
    // e^(-j 2π phaseOf(n) / rate).
    std::complex<double> phasorAt(std::int64_t n) const;

    // out[i] = (I + jQ of sample n + i) × phasorAt(n + i), for `count` samples of 16-bit I/Q.
    // Every sample gets the same value wherever a call starts.
    void apply(const std::int16_t* iq, std::size_t count, std::int64_t n,
               std::complex<float>* out) const;
    // The same dealt to two rows `stride` apart: sample n + i to row i mod 2, place i div 2.
    void applyDealt(const std::int16_t* iq, std::size_t count, std::int64_t n,
                    std::complex<float>* rows, std::size_t stride) const;

  private:
    void turn(const std::int16_t* iq, std::size_t count, std::int64_t n, float* out,
              std::size_t stride) const;

    std::uint32_t rate_;
    std::uint32_t step_;  // offset mod rate, in [0, rate)
    ShiftKernel kernel_;
    // e^(-j 2π (step × k mod rate) / rate) for k < length_, (re, im). Periodic: whole periods of
    // the phases, each sample's phasor an entry; otherwise its block's exact one times an entry.
    std::vector<float> table_;
    std::int64_t length_ = 0;
    bool periodic_ = false;
};

}  // namespace dsp
