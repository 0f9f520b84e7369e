// A narrow channel out of a wide recording: its stages of decimating low-pass filters, designed
// from the rate, the decimation and the width kept, and run over any range of output samples with
// the real samples before it as the filters' history, so that ranges filtered apart join into
// exactly what one pass gives.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/doppler.h"
#include "dsp/kernels.h"
#include "dsp/resampler.h"
#include "dsp/shift.h"

namespace dsp {

struct Stage {
    unsigned decimation = 1;
    std::vector<double> taps;  // odd length, symmetric: a delay of (length - 1) / 2 input samples
    bool halfBand = false;
};

struct ChannelFilter {
    std::uint32_t inputRate = 0;
    std::vector<Stage> stages;
    // After the stages, where the rate is not the input's ÷ a whole number.
    Resampler resampler;

    // The stages' decimation, and the rate they give.
    unsigned decimation() const;
    std::uint32_t stagesRate() const { return inputRate / decimation(); }
    std::uint32_t outputRate() const { return stagesRate() / resampler.down * resampler.up; }
    // Output k's time, in input samples: k × decimation × down ÷ up, its whole samples and the
    // fraction between them.
    struct InputTime {
        std::int64_t sample;
        double fraction;
    };
    InputTime inputTimeOf(std::int64_t k) const;
};

// Half-band stages for the factors of 2 first, then one stage a factor of what remains, largest
// first. Together they pass ±width/2 and are `attenuationDb` down from 0.7 × width out, the
// channel's neighbours (or from where the output would fold into the band, where that is
// nearer); each earlier stage is down wherever it would fold into what the stages after it
// pass. Without decimation, one stage at the input's rate keeps the channel, and none where
// 0.7 × width reaches past the band. `decimation` must divide `inputRate`.
ChannelFilter designChannel(std::uint32_t inputRate, unsigned decimation, double width,
                            double attenuationDb = 100);

// A channel at any rate from 1.2 × width up to the input's: the whole-factor stages down to the
// rate nearest above it that they reach, then a resampler to it, which is down from where the
// output folds into the band (or 0.7 × width out) and wherever its images land there.
// With `halfLate`, each input sample stands for the instant half a sample before its place (a
// phase difference of two samples, say), and the outputs are taken at their own instants.
ChannelFilter designChannelAt(std::uint32_t inputRate, std::uint32_t outputRate, double width,
                              double attenuationDb = 100, bool halfLate = false);

// Where the channel's filter is down: 0.7 × width from the centre, or nearer where the output
// rate would fold the band into itself sooner.
double channelStop(std::uint32_t outputRate, double width);

// The gain of the whole cascade for a tone at `frequency` Hz of its input (each stage periodic at
// its own rate, as the folding makes it): what reaches the output, wherever it lands there.
double cascadeGain(const ChannelFilter& filter, double frequency);
// The same with its sign: the filters are linear-phase with their delays taken out, so the
// response is real.
double cascadeResponse(const ChannelFilter& filter, double frequency);

// Input samples [first, last), counted from the span's first, that the outputs [first, last)
// need: output k stands for input inputTimeOf(k), the filters' delays taken out.
struct SampleRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};
SampleRange inputFor(const ChannelFilter& filter, std::int64_t first, std::int64_t last);

// The filter made ready to run: each stage's input split into its decimation's phases, so that
// consecutive outputs meet consecutive samples and are summed side by side; only non-zero taps
// (a half-band's zeros are never multiplied). Each output sums its taps in one fixed order, phase
// by phase. One a thread: it keeps its working buffers.
class ChannelChain {
  public:
    ChannelChain(const ChannelFilter& filter, Kernel kernel);

    // Outputs [first, last) from `input`, the shifted samples inputFor(first, last) names.
    void run(std::span<const std::complex<float>> input, std::int64_t first, std::int64_t last,
             std::vector<std::complex<float>>& out);
    // The same from the 16-bit I/Q samples inputFor(first, last) names, shifted on their way
    // into the first stage: the same outputs, one pass over the samples fewer. The shift counts
    // its samples from `shiftOrigin` before the span's first (the recording's first frame), so
    // that a channel's phase is the same whatever span it is taken from.
    // With `turn`, each shifted sample is turned back by the Doppler shift at its frame too.
    void run(const Shift& shift, const std::int16_t* iq, std::int64_t first, std::int64_t last,
             std::vector<std::complex<float>>& out, std::int64_t shiftOrigin = 0,
             const DopplerRotation* turn = nullptr);

  private:
    struct Prepared {
        unsigned decimation;
        std::size_t length;              // taps, zeros included
        std::vector<float> values;       // the non-zero taps, by phase, then in order
        std::vector<unsigned> phases;    // each one's t mod decimation
        std::vector<std::size_t> steps;  // and t div decimation
    };
    ChannelFilter filter_;
    Kernel kernel_;
    std::vector<Prepared> stages_;
    std::vector<std::vector<std::complex<float>>> buffers_;
    std::vector<std::complex<float>> phased_;  // a stage's input, phase after phase
    std::size_t perPhase_ = 0;                 // samples of each phase there
    std::vector<std::size_t> offsets_;
    std::vector<std::complex<float>> shifted_;
    std::vector<std::complex<float>> staged_;  // the stages' outputs, the resampler's input
    std::vector<float> taps_;                  // the resampler's, between its rows

    // The outputs each stage gives for [first, last), from the last back.
    std::vector<SampleRange> wanted(std::int64_t first, std::int64_t last) const;
    // phased_ holding at least `samples` and the padding after them.
    void makeRoom(std::size_t samples);
    // `in` split into stage j's phases, into phased_.
    void split(std::size_t j, std::span<const std::complex<float>> in);
    // The stages from the first, whose input phased_ holds, to the last.
    void filter(const std::vector<SampleRange>& wanted, std::vector<std::complex<float>>& out);
    // Outputs [first, last): the resampler's from staged_, or staged_ itself.
    void finish(std::int64_t first, std::int64_t last, std::vector<std::complex<float>>& out);
};

}  // namespace dsp
