// What signals a recording holds, found in its power over time: spectra of FFT_SIZE bins (each
// the average of a time step's transforms, as spectrum::binPower gives them) in, and for each
// signal above the noise its bins, its occupied band, its levels and when it is on. Pure.
#pragma once

#include <cstddef>
#include <vector>

namespace dsp {

struct FoundSignal {
    std::size_t low = 0;  // the occupied band's bins, [low, high], 20 dB below its peak
    std::size_t high = 0;
    double peak = 0;            // the power over the band at its highest step (noise taken out)
    double mean = 0;            // and over the steps it is on
    double snrDb = 0;           // the mean over the noise in the band
    std::size_t firstStep = 0;  // the steps it is on: the first, the last and how many
    std::size_t lastStep = 0;
    std::size_t stepsOn = 0;
};

struct FoundSignals {
    double floor = 0;  // the noise's power in one bin: the median of the band's mean spectrum
    std::vector<FoundSignal> signals;  // the strongest first
};

// The signals whose power, in some step, stands `minSnrDb` or more over the noise in their bins,
// and on average while on too; a weaker one within a stronger one's skirt is the stronger one's.
FoundSignals findSignals(const std::vector<std::vector<double>>& steps, double minSnrDb);

}  // namespace dsp
