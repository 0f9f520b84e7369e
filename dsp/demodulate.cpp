#include "dsp/demodulate.h"

#include <cmath>
#include <numbers>

namespace dsp {

void phaseSteps(const std::complex<float>* in, std::size_t count, std::complex<float> before,
                float* out) {
    for (std::size_t n = 0; n < count; ++n) {
        // In double: the product of two 16-bit-scale samples is past a float's exact range, and
        // the argument's error near ±π is what clicks.
        const std::complex<double> z(in[n]);
        const std::complex<double> step =
            z * std::conj(std::complex<double>(n == 0 ? before : in[n - 1]));
        out[n] = static_cast<float>(std::atan2(step.imag(), step.real()));
    }
}

Deemphasis::Deemphasis(double seconds, double rate)
    : a_(std::exp(-1 / (seconds * rate))), rate_(rate) {}

void Deemphasis::run(float* values, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        state_ = a_ * state_ + (1 - a_) * values[n];
        values[n] = static_cast<float>(state_);
    }
}

double Deemphasis::gainAt(double frequency) const {
    const std::complex<double> back = std::polar(a_, -2 * std::numbers::pi * frequency / rate_);
    return (1 - a_) / std::abs(1.0 - back);
}

void sidebandAudio(const std::complex<float>* in, std::size_t count, std::int64_t first,
                   std::int64_t shift, std::uint32_t rate, float* out) {
    const auto r = static_cast<std::int64_t>(rate);
    const std::int64_t step = ((shift % r) + r) % r;
    // (step × n) mod rate, n from first, kept in integers as it goes.
    std::int64_t phase = static_cast<std::int64_t>(static_cast<unsigned long long>(step) *
                                                   static_cast<unsigned long long>(first % r) % r);
    for (std::size_t n = 0; n < count; ++n) {
        const double turn = 2 * std::numbers::pi * static_cast<double>(phase) / rate;
        out[n] = static_cast<float>(in[n].real() * std::cos(turn) - in[n].imag() * std::sin(turn));
        phase += step;
        if (phase >= r) {
            phase -= r;
        }
    }
}

}  // namespace dsp
