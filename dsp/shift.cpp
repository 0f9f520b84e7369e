#include "dsp/shift.h"

#include <numbers>

namespace dsp {
namespace {

constexpr std::int64_t BLOCK = 1024;

// (a × b) mod m for a, m below 2^31 and any b, without a 128-bit product (the 32-bit build has
// none): b's high and low 32 bits apart.
std::uint64_t mulMod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
    std::uint64_t high = (a * (b >> 32)) % m;
    std::uint64_t shifted = ((high << 16) % m << 16) % m;  // high × 2^32 mod m, in two steps
    return (shifted + a * (b & 0xFFFFFFFF) % m) % m;
}

}  // namespace

Shift::Shift(std::int64_t offset, std::uint32_t rate) : rate_(rate) {
    std::int64_t r = static_cast<std::int64_t>(rate);
    step_ = static_cast<std::uint32_t>(((offset % r) + r) % r);
    for (std::int64_t k = 0; k < BLOCK; ++k) {
        std::complex<double> phasor = phasorAt(k);
        tableI_.push_back(static_cast<float>(phasor.real()));
        tableQ_.push_back(static_cast<float>(phasor.imag()));
    }
}

std::uint32_t Shift::phaseOf(std::int64_t n) const {
    std::uint64_t magnitude =
        n < 0 ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
    std::uint64_t phase = mulMod(step_, magnitude, rate_);
    return static_cast<std::uint32_t>(n < 0 && phase != 0 ? rate_ - phase : phase);
}

std::complex<double> Shift::phasorAt(std::int64_t n) const {
    double turn = static_cast<double>(phaseOf(n)) / static_cast<double>(rate_);
    return std::polar(1.0, -2 * std::numbers::pi * turn);
}

void Shift::apply(const std::int16_t* iq, std::size_t count, std::int64_t n,
                  std::complex<float>* out) const {
    std::size_t done = 0;
    while (done < count) {
        std::int64_t at = n + static_cast<std::int64_t>(done);
        std::int64_t within = ((at % BLOCK) + BLOCK) % BLOCK;
        std::complex<double> anchor = phasorAt(at - within);
        std::size_t run =
            std::min<std::size_t>(count - done, static_cast<std::size_t>(BLOCK - within));
        // Products written out, in float: std::complex's own checks for infinities on every
        // one would cost more than the rest. A float's rounding of the phase is far below what
        // 16-bit samples show.
        const float ar = static_cast<float>(anchor.real());
        const float ai = static_cast<float>(anchor.imag());
        const float* __restrict ti = tableI_.data() + within;
        const float* __restrict tq = tableQ_.data() + within;
        const std::int16_t* __restrict x = iq + 2 * done;
        float* __restrict y = reinterpret_cast<float*>(out + done);
        for (std::size_t i = 0; i < run; ++i) {
            float pr = ar * ti[i] - ai * tq[i];
            float pi = ar * tq[i] + ai * ti[i];
            float xr = x[2 * i];
            float xi = x[2 * i + 1];
            y[2 * i] = xr * pr - xi * pi;
            y[2 * i + 1] = xr * pi + xi * pr;
        }
        done += run;
    }
}

}  // namespace dsp
