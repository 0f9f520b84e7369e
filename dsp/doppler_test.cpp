#include "dsp/doppler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace dsp {
namespace {

// A shift that is itself a cubic: the cubic through four of its points is it, and the rotations are
// its integral, both exact between the grid's points as at them.
double cubic(double t) {
    return 3000 - 120 * t + 4.5 * t * t - 0.02 * t * t * t;
}
double cubicTurns(double t) {
    return 3000 * t - 60 * t * t + 1.5 * t * t * t - 0.005 * t * t * t * t;
}

DopplerCurve curveOf(double step, std::size_t points) {
    std::vector<double> hertz;
    for (std::size_t k = 0; k < points; ++k) {
        hertz.push_back(cubic(step * static_cast<double>(k)));
    }
    return DopplerCurve(step, std::move(hertz));
}

TEST(DopplerCurve, ACubicsPointsGiveItAndItsIntegral) {
    const DopplerCurve curve = curveOf(0.1, 200);  // 20 s
    for (double t : {0.0, 0.05, 0.1, 1.2345, 7.77, 13.01, 19.5}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(curve.hertzAt(t), cubic(t), 1e-9);
        EXPECT_NEAR(curve.cyclesAt(t), cubicTurns(t), 1e-7);
    }
}

// The rotation a channel gets: each frame's phasor e^(-j2π cyclesAt(zero + n ÷ rate)) within 1e-4 rad,
// and the same wherever a call starts.
TEST(DopplerRotation, EachFrameTurnedByItsOwnTime) {
    auto curve = std::make_shared<const DopplerCurve>(curveOf(0.1, 200));
    constexpr std::uint32_t rate = 48'000;
    const double zero = 2.5;
    const DopplerRotation rotation(curve, zero, rate);
    constexpr std::size_t count = 5 * rate;
    std::vector<std::complex<float>> whole(count, {1, 0});
    rotation.apply(whole.data(), count, 0);
    double worst = 0;
    for (std::size_t n = 0; n < count; n += 7) {
        const double rotations = cubicTurns(zero + static_cast<double>(n) / rate);
        const std::complex<double> expected = std::polar(1.0, -2 * std::numbers::pi * rotations);
        const std::complex<double> got(whole[n].real(), whole[n].imag());
        worst = std::max(worst, std::abs(std::arg(got / expected)));
    }
    EXPECT_LT(worst, 1e-4);
    std::vector<std::complex<float>> part(1'000, {1, 0});
    rotation.apply(part.data(), part.size(), 123'457);
    for (std::size_t i = 0; i < part.size(); ++i) {
        ASSERT_EQ(part[i], whole[123'457 + i]) << i;
    }
}

}  // namespace
}  // namespace dsp
