#include "dsp/signals.h"

#include <algorithm>
#include <cmath>

namespace dsp {
namespace {

double fromDb(double db) {
    return std::pow(10.0, db / 10);
}

// A band's power over each step, and its noise.
double bandPower(const std::vector<double>& step, std::size_t low, std::size_t high) {
    double sum = 0;
    for (std::size_t k = low; k <= high; ++k) {
        sum += step[k];
    }
    return sum;
}

// The steps a band is on in: its power `over` times its noise or more.
std::vector<std::size_t> stepsOn(const std::vector<std::vector<double>>& steps, std::size_t low,
                                 std::size_t high, double noise, double over) {
    std::vector<std::size_t> on;
    for (std::size_t t = 0; t < steps.size(); ++t) {
        if (bandPower(steps[t], low, high) >= noise * over) {
            on.push_back(t);
        }
    }
    return on;
}

}  // namespace

FoundSignals findSignals(const std::vector<std::vector<double>>& steps, double minSnrDb) {
    FoundSignals found;
    if (steps.empty() || steps.front().empty()) {
        return found;
    }
    const std::size_t bins = steps.front().size();
    std::vector<double> mean(bins, 0.0);
    std::vector<double> most(bins, 0.0);
    for (const std::vector<double>& step : steps) {
        for (std::size_t k = 0; k < bins; ++k) {
            mean[k] += step[k] / static_cast<double>(steps.size());
            most[k] = std::max(most[k], step[k]);
        }
    }
    // The noise: the median bin of the mean spectrum, which signals in a few bins do not move.
    std::vector<double> sorted = mean;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(bins / 2),
                     sorted.end());
    found.floor = sorted[bins / 2];
    const double over = fromDb(minSnrDb);
    const double threshold = found.floor * over;
    // Bins that stand over the threshold in some step, in runs (gaps of two bins bridged).
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t k = 0; k < bins; ++k) {
        if (most[k] < threshold) {
            continue;
        }
        if (!runs.empty() && k <= runs.back().second + 3) {
            runs.back().second = k;
        } else {
            runs.emplace_back(k, k);
        }
    }
    // Each run's signal, then kept strongest first: a weaker one inside a stronger one's skirt
    // (where that one's spectrum still stands over the noise) is that one's, not a signal.
    struct Candidate {
        FoundSignal signal;
        std::size_t peakBin = 0;
        std::size_t skirtLow = 0;
        std::size_t skirtHigh = 0;
    };
    std::vector<Candidate> candidates;
    for (auto [a, b] : runs) {
        std::vector<std::size_t> on =
            stepsOn(steps, a, b, found.floor * static_cast<double>(b - a + 1), over);
        if (on.empty()) {
            continue;
        }
        // The mean spectrum while on, and its band between the outermost points of the run 20 dB
        // below its peak (and 3 dB over the noise, where the peak stands less than 23 dB over
        // it): an FSK's two tones are one band, though the spectrum between them dips further.
        std::vector<double> whileOn(bins, 0.0);
        for (std::size_t t : on) {
            for (std::size_t k = 0; k < bins; ++k) {
                whileOn[k] += steps[t][k] / static_cast<double>(on.size());
            }
        }
        std::size_t peak = a;
        for (std::size_t k = a; k <= b; ++k) {
            peak = whileOn[k] > whileOn[peak] ? k : peak;
        }
        const double noiseEdge = found.floor * fromDb(3);
        const double edge = std::max(whileOn[peak] / 100, noiseEdge);
        std::size_t low = peak;
        std::size_t high = peak;
        for (std::size_t k = a; k <= b; ++k) {
            if (whileOn[k] >= edge) {
                low = std::min(low, k);
                high = std::max(high, k);
            }
        }
        while (low > 0 && whileOn[low - 1] >= edge) {
            --low;
        }
        while (high + 1 < bins && whileOn[high + 1] >= edge) {
            ++high;
        }
        Candidate candidate;
        candidate.peakBin = peak;
        candidate.skirtLow = low;
        candidate.skirtHigh = high;
        while (candidate.skirtLow > 0 && whileOn[candidate.skirtLow - 1] >= noiseEdge) {
            --candidate.skirtLow;
        }
        while (candidate.skirtHigh + 1 < bins && whileOn[candidate.skirtHigh + 1] >= noiseEdge) {
            ++candidate.skirtHigh;
        }
        const double noise = found.floor * static_cast<double>(high - low + 1);
        on = stepsOn(steps, low, high, noise, over);
        if (on.empty()) {
            continue;
        }
        FoundSignal& signal = candidate.signal;
        signal.low = low;
        signal.high = high;
        double sum = 0;
        for (std::size_t t : on) {
            const double power = std::max(0.0, bandPower(steps[t], low, high) - noise);
            signal.peak = std::max(signal.peak, power);
            sum += power;
        }
        signal.mean = sum / static_cast<double>(on.size());
        signal.snrDb = 10 * std::log10(std::max(signal.mean, 1e-300) / noise);
        signal.firstStep = on.front();
        signal.lastStep = on.back();
        signal.stepsOn = on.size();
        // A row says its SNR: one under the least asked for is not one of the signals asked for.
        if (signal.snrDb >= minSnrDb) {
            candidates.push_back(candidate);
        }
    }
    // The strongest in a bin first: power per bin, so that a wide band's noise does not outweigh
    // a carrier.
    auto density = [](const Candidate& c) {
        return c.signal.peak / static_cast<double>(c.signal.high - c.signal.low + 1);
    };
    std::sort(candidates.begin(), candidates.end(),
              [&](const Candidate& x, const Candidate& y) { return density(x) > density(y); });
    std::vector<const Candidate*> kept;
    for (const Candidate& candidate : candidates) {
        const bool within = std::any_of(kept.begin(), kept.end(), [&](const Candidate* other) {
            return (other->signal.low <= candidate.signal.high &&
                    candidate.signal.low <= other->signal.high) ||
                   (other->skirtLow <= candidate.peakBin && candidate.peakBin <= other->skirtHigh);
        });
        if (!within) {
            kept.push_back(&candidate);
            found.signals.push_back(candidate.signal);
        }
    }
    std::sort(found.signals.begin(), found.signals.end(),
              [](const FoundSignal& x, const FoundSignal& y) { return x.peak > y.peak; });
    return found;
}

}  // namespace dsp
