#include "dsp/channel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "dsp/filter_design.h"

namespace dsp {

unsigned ChannelFilter::decimation() const {
    unsigned product = 1;
    for (const Stage& stage : stages) {
        product *= stage.decimation;
    }
    return product;
}

ChannelFilter::InputTime ChannelFilter::inputTimeOf(std::int64_t k) const {
    const auto d = static_cast<std::int64_t>(decimation());
    if (!resampler.resamples()) {
        return {k * d, 0};
    }
    Resampler::Position p = resampler.at(k);
    const std::int64_t between = d * p.phase;  // in parts of `up`
    const auto up = static_cast<std::int64_t>(resampler.up);
    return {d * p.sample + between / up,
            static_cast<double>(between % up) / static_cast<double>(up)};
}

double channelStop(std::uint32_t outputRate, double width) {
    return std::min(static_cast<double>(outputRate) - width / 2, 0.7 * width);
}

ChannelFilter designChannel(std::uint32_t inputRate, unsigned decimation, double width,
                            double attenuationDb) {
    // Every tone from `stop` up must be down, whichever stage takes it. An earlier stage is down
    // from where its folding would carry a tone within `stop` of the output's 0 Hz, its own
    // output rate less `stop`.
    const double stop = channelStop(inputRate / decimation, width);
    ChannelFilter filter;
    filter.inputRate = inputRate;
    if (decimation == 1) {
        if (stop < static_cast<double>(inputRate) / 2) {
            filter.stages.push_back(
                {1, lowPass(width / 2, stop, attenuationDb, static_cast<double>(inputRate)),
                 false});
        }
        return filter;
    }
    std::vector<unsigned> factors;
    unsigned rest = decimation;
    unsigned twos = 0;
    for (; rest % 2 == 0; rest /= 2) {
        ++twos;
    }
    for (unsigned f = 3; rest > 1;) {
        if (static_cast<std::uint64_t>(f) * f > rest) {
            factors.push_back(rest);
            break;
        }
        if (rest % f == 0) {
            factors.push_back(f);
            rest /= f;
        } else {
            f += 2;
        }
    }
    std::sort(factors.rbegin(), factors.rend());
    factors.insert(factors.begin(), twos, 2);

    double rate = inputRate;
    for (std::size_t j = 0; j < factors.size(); ++j) {
        double out = rate / factors[j];
        double stopEdge = j + 1 == factors.size() ? stop : out - stop;
        // A half-band stops as far above a quarter of its rate as it passes below it: a last
        // stage whose stop lies at or below its output's Nyquist (a rate well above 1.4 × width)
        // needs an ordinary low-pass.
        if (factors[j] == 2 && stopEdge > out / 2) {
            // Symmetric about a quarter of the rate: it passes up to as far below as it stops.
            filter.stages.push_back({2, halfBand(rate / 2 - stopEdge, attenuationDb, rate), true});
        } else {
            filter.stages.push_back(
                {factors[j], lowPass(width / 2, stopEdge, attenuationDb, rate), false});
        }
        rate = out;
    }
    return filter;
}

ChannelFilter designChannelAt(std::uint32_t inputRate, std::uint32_t outputRate, double width,
                              double attenuationDb, bool halfLate) {
    if (inputRate % outputRate == 0 && !halfLate) {
        return designChannel(inputRate, inputRate / outputRate, width, attenuationDb);
    }
    unsigned decimation = inputRate / outputRate;
    while (inputRate % decimation != 0) {
        --decimation;
    }
    ChannelFilter filter;
    filter.inputRate = inputRate;
    if (decimation > 1) {
        filter = designChannel(inputRate, decimation, width, attenuationDb);
    }
    // Without decimation the resampler alone keeps the channel: a stage at the input's rate
    // before it would only repeat its work.
    const std::uint32_t staged = inputRate / decimation;
    const std::uint32_t common = std::gcd(staged, outputRate);
    std::uint32_t up = outputRate / common;
    std::uint32_t down = staged / common;
    std::uint32_t offset = 0;
    if (halfLate) {
        // Half an input sample is 1 ÷ (2 × decimation) of a staged one: the ratio in those parts.
        up *= 2 * decimation;
        down *= 2 * decimation;
        offset = up / (2 * decimation);
    }
    filter.resampler = designResampler(staged, up, down, width / 2, channelStop(outputRate, width),
                                       attenuationDb, offset);
    return filter;
}

double cascadeResponse(const ChannelFilter& filter, double frequency) {
    double gain = 1;
    double rate = filter.inputRate;
    for (const Stage& stage : filter.stages) {
        gain *= realResponseAt(stage.taps, frequency, rate);
        rate /= stage.decimation;
    }
    if (filter.resampler.resamples()) {
        gain *= filter.resampler.gainAt(frequency, rate);
    }
    return gain;
}

double cascadeGain(const ChannelFilter& filter, double frequency) {
    return std::abs(cascadeResponse(filter, frequency));
}

namespace {

// The samples the stages give that outputs [first, last) need.
SampleRange stagesOutputFor(const ChannelFilter& filter, std::int64_t first, std::int64_t last) {
    if (!filter.resampler.resamples()) {
        return {first, last};
    }
    Resampler::Range range = filter.resampler.need(first, last);
    return {range.first, range.last};
}

}  // namespace

SampleRange inputFor(const ChannelFilter& filter, std::int64_t first, std::int64_t last) {
    SampleRange range = stagesOutputFor(filter, first, last);
    for (auto stage = filter.stages.rbegin(); stage != filter.stages.rend(); ++stage) {
        auto half = static_cast<std::int64_t>((stage->taps.size() - 1) / 2);
        auto m = static_cast<std::int64_t>(stage->decimation);
        range = {range.first * m - half, (range.last - 1) * m + half + 1};
    }
    return range;
}

ChannelChain::ChannelChain(const ChannelFilter& filter, Kernel kernel)
    : filter_(filter), kernel_(kernel), buffers_(filter.stages.size()) {
    for (const Stage& stage : filter.stages) {
        Prepared prepared{stage.decimation, stage.taps.size(), {}, {}, {}};
        for (unsigned phase = 0; phase < stage.decimation; ++phase) {
            for (std::size_t t = phase; t < stage.taps.size(); t += stage.decimation) {
                if (stage.taps[t] != 0) {
                    prepared.values.push_back(static_cast<float>(stage.taps[t]));
                    prepared.phases.push_back(phase);
                    prepared.steps.push_back(t / stage.decimation);
                }
            }
        }
        stages_.push_back(std::move(prepared));
    }
}

std::vector<SampleRange> ChannelChain::wanted(std::int64_t first, std::int64_t last) const {
    std::vector<SampleRange> ranges(stages_.size() + 1);
    SampleRange range = stagesOutputFor(filter_, first, last);
    for (std::size_t j = stages_.size(); j-- > 0;) {
        ranges[j + 1] = range;
        auto half = static_cast<std::int64_t>((stages_[j].length - 1) / 2);
        auto m = static_cast<std::int64_t>(stages_[j].decimation);
        range = {range.first * m - half, (range.last - 1) * m + half + 1};
    }
    ranges[0] = range;  // the input
    return ranges;
}

void ChannelChain::makeRoom(std::size_t samples) {
    // It only grows: each stage needs less than the first, and shrinking then growing it again
    // would fill it with zeros on every run. What lies past the samples (the vector kernels'
    // padding) only meets outputs that are never kept.
    phased_.resize(std::max(phased_.size(), samples + FIR_PADDING / 2));
}

void ChannelChain::split(std::size_t j, std::span<const std::complex<float>> in) {
    const std::size_t m = stages_[j].decimation;
    perPhase_ = (in.size() + m - 1) / m;
    makeRoom(perPhase_ * m);
    kernel_.deal(reinterpret_cast<const float*>(in.data()), in.size(), m,
                 reinterpret_cast<float*>(phased_.data()), perPhase_);
}

void ChannelChain::filter(const std::vector<SampleRange>& wanted,
                          std::vector<std::complex<float>>& out) {
    for (std::size_t j = 0; j < stages_.size(); ++j) {
        const Prepared& stage = stages_[j];
        if (j > 0) {
            split(j, buffers_[j - 1]);
        }
        std::vector<std::complex<float>>& result = j + 1 < stages_.size() ? buffers_[j] : out;
        auto count = static_cast<std::size_t>(wanted[j + 1].last - wanted[j + 1].first);
        // Phase p's samples in a row: output k's taps of phase p meet its samples k, k + 1...
        offsets_.resize(stage.values.size());
        for (std::size_t t = 0; t < stage.values.size(); ++t) {
            offsets_[t] = 2 * (stage.phases[t] * perPhase_ + stage.steps[t]);
        }
        result.resize(count);
        kernel_.fir(stage.values.data(), offsets_.data(), stage.values.size(),
                    reinterpret_cast<const float*>(phased_.data()),
                    reinterpret_cast<float*>(result.data()), 2 * count);
    }
}

void ChannelChain::finish(std::int64_t first, std::int64_t last,
                          std::vector<std::complex<float>>& out) {
    if (!filter_.resampler.resamples()) {
        out.swap(staged_);
        return;
    }
    out.resize(static_cast<std::size_t>(last - first));
    staged_.resize(staged_.size() + Resampler::PADDING);  // zeros, met only by zero taps
    filter_.resampler.run(staged_.data(), first, last, out.data(), taps_);
}

void ChannelChain::run(std::span<const std::complex<float>> input, std::int64_t first,
                       std::int64_t last, std::vector<std::complex<float>>& out) {
    if (stages_.empty()) {
        staged_.assign(input.begin(), input.end());  // no decimation: the shift alone
    } else {
        std::vector<SampleRange> ranges = wanted(first, last);
        split(0, input);
        filter(ranges, staged_);
    }
    finish(first, last, out);
}

void ChannelChain::run(const Shift& shift, const std::int16_t* iq, std::int64_t first,
                       std::int64_t last, std::vector<std::complex<float>>& out,
                       std::int64_t shiftOrigin, const DopplerRotation* turn) {
    std::vector<SampleRange> ranges = wanted(first, last);
    const std::int64_t n0 = ranges[0].first + shiftOrigin;
    const auto count = static_cast<std::size_t>(ranges[0].last - ranges[0].first);
    if (stages_.empty()) {
        staged_.resize(count);  // no decimation: the shift alone
        shift.apply(iq, count, n0, staged_.data());
        if (turn) {
            turn->apply(staged_.data(), count, n0);
        }
        finish(first, last, out);
        return;
    }
    const std::size_t m = stages_.front().decimation;
    perPhase_ = (count + m - 1) / m;
    makeRoom(perPhase_ * m);
    if (m == 2 && !turn) {
        // Two phases, the commonest first stage, straight from the shift.
        shift.applyDealt(iq, count, n0, phased_.data(), perPhase_);
    } else {
        // A short run shifted at a time, then dealt out to the phases while it is in the cache;
        // a run is whole decimations long, so each starts at phase 0.
        const std::size_t run = 512 * m;
        shifted_.resize(run);
        for (std::size_t done = 0; done < count; done += run) {
            std::size_t n = std::min(run, count - done);
            shift.apply(iq + 2 * done, n, n0 + static_cast<std::int64_t>(done), shifted_.data());
            if (turn) {
                turn->apply(shifted_.data(), n, n0 + static_cast<std::int64_t>(done));
            }
            kernel_.deal(reinterpret_cast<const float*>(shifted_.data()), n, m,
                         reinterpret_cast<float*>(phased_.data() + done / m), perPhase_);
        }
    }
    filter(ranges, staged_);
    finish(first, last, out);
}

}  // namespace dsp
