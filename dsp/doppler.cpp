#include "dsp/doppler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "kernels/rotate.h"

namespace dsp {
namespace {

// Exact rotations about every half millisecond, a whole number of groups of eight frames apart.
// Between them the rotation goes in equal steps: a shift that changes by 300 Hz/s (a low satellite
// at 437 MHz, at its steepest) strays under 1e-4 rad from its curve there.
constexpr double ANCHOR_SECONDS = 0.0005;
// Independent runs of phasors side by side, so that the steps are not one long chain.
constexpr std::size_t LANES = 8;

}  // namespace

DopplerCurve::DopplerCurve(double step, std::vector<double> hertz)
    : step_(step), hertz_(std::move(hertz)) {
    const std::size_t n = hertz_.size();
    cycles_.assign(n, 0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The four points around piece i, shifted inwards at the ends.
        const std::size_t base = std::clamp<std::size_t>(i, 1, n - 3) - 1;
        const double f0 = hertz_[base];
        const double f1 = hertz_[base + 1];
        const double f2 = hertz_[base + 2];
        const double f3 = hertz_[base + 3];
        // The cubic through (−1, f0), (0, f1), (1, f2), (2, f3), then moved so that u = 0 is
        // point i.
        double a = f1;
        double b = -f0 / 3 - f1 / 2 + f2 - f3 / 6;
        double c = f0 / 2 - f1 + f2 / 2;
        double d = -f0 / 6 + f1 / 2 - f2 / 2 + f3 / 6;
        const double s = static_cast<double>(i) - static_cast<double>(base + 1);  // -1, 0 or 1
        // p(u + s) as a cubic in u.
        const double a2 = a + b * s + c * s * s + d * s * s * s;
        const double b2 = b + 2 * c * s + 3 * d * s * s;
        const double c2 = c + 3 * d * s;
        pieces_.push_back({a2, b2, c2, d});
        cycles_[i + 1] = cycles_[i] + step_ * (a2 + b2 / 2 + c2 / 3 + d / 4);
    }
}

std::size_t DopplerCurve::pieceOf(double seconds, double& within) const {
    const double at = seconds / step_;
    const auto last = static_cast<std::int64_t>(pieces_.size()) - 1;
    const std::int64_t i =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(at)), 0, last);
    within = at - static_cast<double>(i);
    return static_cast<std::size_t>(i);
}

double DopplerCurve::hertzAt(double seconds) const {
    double u = 0;
    const std::array<double, 4>& p = pieces_[pieceOf(seconds, u)];
    return p[0] + u * (p[1] + u * (p[2] + u * p[3]));
}

double DopplerCurve::cyclesAt(double seconds) const {
    double u = 0;
    const std::size_t i = pieceOf(seconds, u);
    const std::array<double, 4>& p = pieces_[i];
    return cycles_[i] + step_ * u * (p[0] + u * (p[1] / 2 + u * (p[2] / 3 + u * p[3] / 4)));
}

DopplerRotation::DopplerRotation(std::shared_ptr<const DopplerCurve> curve, double zero,
                                 std::uint32_t rate)
    : curve_(std::move(curve)),
      zero_(zero),
      rate_(rate),
      anchors_(std::max<std::int64_t>(1, static_cast<std::int64_t>(rate * ANCHOR_SECONDS) /
                                             static_cast<std::int64_t>(LANES)) *
               static_cast<std::int64_t>(LANES)) {}

void DopplerRotation::apply(std::complex<float>* samples, std::size_t count,
                            std::int64_t first) const {
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t n = first + static_cast<std::int64_t>(done);
        const std::int64_t anchor = (n >= 0 ? n : n - (anchors_ - 1)) / anchors_ * anchors_;
        const auto run = static_cast<std::size_t>(
            std::min<std::int64_t>(anchor + anchors_ - n, static_cast<std::int64_t>(count - done)));
        // The rotations at this anchor and the next, exact; between them in equal steps, eight
        // lanes of phasors from the anchor on, so that a frame's phasor is the same wherever a
        // call starts. A rotation's whole cycles are dropped first, so that it keeps its precision.
        const double from = curve_->cyclesAt(secondsOf(static_cast<double>(anchor)));
        const double to = curve_->cyclesAt(secondsOf(static_cast<double>(anchor + anchors_)));
        const double step = (to - from) / static_cast<double>(anchors_);
        const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi * step);
        const std::complex<double> w8 = std::polar(1.0, -2 * std::numbers::pi * step * LANES);
        const float by[2] = {static_cast<float>(w8.real()), static_cast<float>(w8.imag())};
        float lanes[2 * LANES];
        std::complex<double> p = std::polar(1.0, -2 * std::numbers::pi * (from - std::floor(from)));
        for (std::size_t j = 0; j < LANES; ++j, p *= w) {
            lanes[2 * j] = static_cast<float>(p.real());
            lanes[2 * j + 1] = static_cast<float>(p.imag());
        }
        // The lanes stepped on to the group of eight that holds frame n, as the kernel steps
        // them; then what is left of that group, from its lane.
        const auto into = static_cast<std::size_t>(n - anchor);
        for (std::size_t g = 0; g < into / LANES; ++g) {
            for (std::size_t j = 0; j < LANES; ++j) {
                const float lr = lanes[2 * j] * by[0] - lanes[2 * j + 1] * by[1];
                const float li = lanes[2 * j] * by[1] + lanes[2 * j + 1] * by[0];
                lanes[2 * j] = lr;
                lanes[2 * j + 1] = li;
            }
        }
        auto* z = reinterpret_cast<float*>(samples + done);
        std::size_t k = 0;
        const std::size_t lane = into % LANES;
        if (lane != 0) {
            const std::size_t head = std::min(run, LANES - lane);
            float shifted[2 * LANES] = {};
            std::copy(lanes + 2 * lane, lanes + 2 * LANES, shifted);
            kernels::rotateVariants().front().run(z, head, shifted, by);
            if (lane + head == LANES) {
                // The group is done: every lane steps on, as at the end of a group.
                for (std::size_t j = 0; j < LANES; ++j) {
                    const float lr = lanes[2 * j] * by[0] - lanes[2 * j + 1] * by[1];
                    const float li = lanes[2 * j] * by[1] + lanes[2 * j + 1] * by[0];
                    lanes[2 * j] = lr;
                    lanes[2 * j + 1] = li;
                }
            }
            k = head;
        }
        kernels::rotate()(z + 2 * k, run - k, lanes, by);
        done += run;
    }
}

}  // namespace dsp
