#include "dsp/doppler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dsp {
namespace {

constexpr std::int64_t ANCHORS = 64;  // frames between exact turns

}  // namespace

DopplerCurve::DopplerCurve(double step, std::vector<double> hertz)
    : step_(step), hertz_(std::move(hertz)) {
    const std::size_t n = hertz_.size();
    turns_.assign(n, 0);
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
        turns_[i + 1] = turns_[i] + step_ * (a2 + b2 / 2 + c2 / 3 + d / 4);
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

double DopplerCurve::turnsAt(double seconds) const {
    double u = 0;
    const std::size_t i = pieceOf(seconds, u);
    const std::array<double, 4>& p = pieces_[i];
    return turns_[i] + step_ * u * (p[0] + u * (p[1] / 2 + u * (p[2] / 3 + u * p[3] / 4)));
}

DopplerTurn::DopplerTurn(std::shared_ptr<const DopplerCurve> curve, double zero, std::uint32_t rate)
    : curve_(std::move(curve)), zero_(zero), rate_(rate) {}

void DopplerTurn::apply(std::complex<float>* samples, std::size_t count, std::int64_t first) const {
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t n = first + static_cast<std::int64_t>(done);
        const std::int64_t anchor = (n >= 0 ? n : n - (ANCHORS - 1)) / ANCHORS * ANCHORS;
        const auto run = static_cast<std::size_t>(
            std::min<std::int64_t>(anchor + ANCHORS - n, static_cast<std::int64_t>(count - done)));
        // The turns at this anchor and the next, exact; between them in equal steps. A turn's
        // whole cycles are dropped first, so that the phase keeps its precision.
        const double from = curve_->turnsAt(secondsOf(static_cast<double>(anchor)));
        const double to = curve_->turnsAt(secondsOf(static_cast<double>(anchor + ANCHORS)));
        const double step = (to - from) / ANCHORS;
        double start = from + step * static_cast<double>(n - anchor);
        start -= std::floor(start);
        std::complex<double> phasor = std::polar(1.0, -2 * std::numbers::pi * start);
        const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * step);
        for (std::size_t k = 0; k < run; ++k) {
            samples[done + k] *= std::complex<float>(phasor);
            phasor *= turn;
        }
        done += run;
    }
}

}  // namespace dsp
