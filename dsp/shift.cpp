#include "dsp/shift.h"

#include <algorithm>
#include <numbers>
#include <numeric>

namespace dsp {
namespace {

constexpr std::int64_t BLOCK = 1024;
// A shift whose phases repeat within this many samples (offsets on a round grid) has them all in
// its table, exact, and needs no anchors.
constexpr std::int64_t LONGEST_TABLE = 4096;

// (a × b) mod m for a, m below 2^31 and any b, without a 128-bit product (the 32-bit build has
// none): b's high and low 32 bits apart.
std::uint64_t mulMod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
    std::uint64_t high = (a * (b >> 32)) % m;
    std::uint64_t shifted = ((high << 16) % m << 16) % m;  // high × 2^32 mod m, in two steps
    return (shifted + a * (b & 0xFFFFFFFF) % m) % m;
}

}  // namespace

Shift::Shift(std::int64_t offset, std::uint32_t rate, const Kernel& kernel)
    : rate_(rate), kernel_(kernel.shift) {
    std::int64_t r = static_cast<std::int64_t>(rate);
    step_ = static_cast<std::uint32_t>(((offset % r) + r) % r);
    const std::int64_t period = r / static_cast<std::int64_t>(std::gcd(step_, rate));
    // Whole periods, and never so short that a call is cut into many small runs.
    length_ = period <= LONGEST_TABLE ? (BLOCK + period - 1) / period * period : BLOCK;
    periodic_ = period <= LONGEST_TABLE;
    for (std::int64_t k = 0; k < length_; ++k) {
        std::complex<double> phasor = phasorAt(k);
        table_.push_back(static_cast<float>(phasor.real()));
        table_.push_back(static_cast<float>(phasor.imag()));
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
    turn(iq, count, n, reinterpret_cast<float*>(out), 0);
}

void Shift::applyDealt(const std::int16_t* iq, std::size_t count, std::int64_t n,
                       std::complex<float>* rows, std::size_t stride) const {
    turn(iq, count, n, reinterpret_cast<float*>(rows), stride);
}

void Shift::turn(const std::int16_t* iq, std::size_t count, std::int64_t n, float* out,
                 std::size_t stride) const {
    std::size_t done = 0;
    while (done < count) {
        std::int64_t at = n + static_cast<std::int64_t>(done);
        std::int64_t within = ((at % length_) + length_) % length_;
        std::size_t run =
            std::min<std::size_t>(count - done, static_cast<std::size_t>(length_ - within));
        float anchor[2] = {1, 0};
        if (!periodic_) {
            // A float's rounding of the phase is far below what 16-bit samples show.
            std::complex<double> phasor = phasorAt(at - within);
            anchor[0] = static_cast<float>(phasor.real());
            anchor[1] = static_cast<float>(phasor.imag());
        }
        kernel_(iq + 2 * done, run, periodic_ ? nullptr : anchor, table_.data() + 2 * within, out,
                stride, done);
        done += run;
    }
}

}  // namespace dsp
