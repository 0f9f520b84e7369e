// A Doppler shift through a span of time, and the rotation that takes it out of a channel. The
// shift is given on a grid; between its points it is the cubic through the four nearest, and its
// phase is that cubic's exact integral, so that a frame's rotation is a function of its time alone.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace dsp {

class DopplerCurve {
  public:
    // `hertz` at seconds 0, step, 2 × step... (at least four points).
    DopplerCurve(double step, std::vector<double> hertz);
    // At `seconds` from the grid's first point; past its ends, its end pieces carried on.
    double hertzAt(double seconds) const;
    // The cycles of the shift from the grid's first point to `seconds`.
    double cyclesAt(double seconds) const;

  private:
    // The piece `seconds` falls in, and where in it (0 to 1).
    std::size_t pieceOf(double seconds, double& within) const;
    double step_;
    std::vector<double> hertz_;
    std::vector<std::array<double, 4>> pieces_;  // a + b u + c u² + d u³, u from 0 to 1
    std::vector<double> cycles_;                 // at each grid point
};

// A channel's samples turned back by a curve: sample n, of a recording whose frame 0 stands at
// `zero` seconds of the curve's grid, times e^(-j2π cyclesAt(zero + n ÷ rate)). The rotation is
// exact about every half millisecond, and goes between by equal steps, each frame's phasor the same
// wherever a call starts.
class DopplerRotation {
  public:
    DopplerRotation(std::shared_ptr<const DopplerCurve> curve, double zero, std::uint32_t rate);
    void apply(std::complex<float>* samples, std::size_t count, std::int64_t first) const;
    // Frame n's time on the curve's grid.
    double secondsOf(double frame) const { return zero_ + frame / rate_; }

  private:
    std::shared_ptr<const DopplerCurve> curve_;
    double zero_;
    double rate_;
    std::int64_t anchors_ = 0;  // frames from one exact rotation to the next
};

}  // namespace dsp
