/*
 * Turns raw 16-bit I/Q bytes into power spectra, in dB for display rows and in linear power for
 * measuring. planRows picks the blocks of frames, samplesFromBytes scales their bytes to floats,
 * and rowSpectrum makes one dB row of a block; averageSpectrum and chooseRange then work over
 * finished rows. binPower takes the same samples but scales them so that bins add up to the
 * signal's power. Spectra are stored with 0 Hz at column FFT_SIZE / 2, the order columnOffsetHz
 * relies on.
 */
#include "dsp/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <unsupported/Eigen/FFT>

namespace spectrum {
namespace {

// Half overlap: samples the window tapers away at one transform's edge stand near the middle of
// the next.
constexpr std::size_t HOP = FFT_SIZE / 2;
constexpr float FULL_SCALE = 32768.0f;
constexpr double FLOOR_POWER = 1e-20;  // -200 dB: the log of silence stays finite

// The periodic Hann window, with the gain that brings a full-scale tone to 0 dB.
struct Window {
    std::vector<float> weights = std::vector<float>(FFT_SIZE);
    double powerGain = 0;
    Window() {
        double sum = 0;
        for (std::size_t n = 0; n < FFT_SIZE; ++n) {
            weights[n] = static_cast<float>(
                0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / FFT_SIZE));
            sum += weights[n];
        }
        // A tone of amplitude 1 centred on a bin sums to the weights' total there, so its power
        // times this gain is 1, or 0 dB.
        powerGain = 1.0 / (sum * sum);
    }
};

const Window& hann() {
    static const Window window;
    return window;
}

float toDb(double power) {
    return static_cast<float>(10.0 * std::log10(power + FLOOR_POWER));
}

}  // namespace

std::vector<RowBlock> planRows(std::uint64_t frames) {
    if (frames < FFT_SIZE) {
        return {};
    }
    // A recording shorter than ROW_FRAMES divides to 0 and is raised to one row, whose length is
    // then all its frames. Past MAX_ROWS the blocks stay the same length and spread out, leaving
    // gaps between them.
    std::uint64_t rows = std::clamp<std::uint64_t>(frames / ROW_FRAMES, 1, MAX_ROWS);
    std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(frames, ROW_FRAMES));
    std::vector<RowBlock> blocks;
    blocks.reserve(static_cast<std::size_t>(rows));
    for (std::uint64_t row = 0; row < rows; ++row) {
        // floor(frames * row / rows), without the product that could overflow.
        std::uint64_t first = frames / rows * row + frames % rows * row / rows;
        blocks.push_back({std::min(first, frames - length), length});
    }
    return blocks;
}

std::vector<std::complex<float>> samplesFromBytes(std::span<const std::byte> bytes) {
    std::vector<std::complex<float>> samples(bytes.size() / 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        auto component = [&](std::size_t at) {
            auto low = static_cast<std::uint16_t>(bytes[at]);
            auto high = static_cast<std::uint16_t>(bytes[at + 1]);
            return static_cast<float>(static_cast<std::int16_t>(low | high << 8)) / FULL_SCALE;
        };
        samples[i] = {component(4 * i), component(4 * i + 2)};
    }
    return samples;
}

// Averages linear power over the overlapping transforms and takes the log last. A tail too short
// for a transform is left out; with fewer than FFT_SIZE samples every column is -200 dB.
std::vector<float> rowSpectrum(std::span<const std::complex<float>> samples) {
    const Window& window = hann();
    std::vector<double> power(FFT_SIZE, 0.0);
    std::vector<std::complex<float>> in(FFT_SIZE);
    std::vector<std::complex<float>> out(FFT_SIZE);
    Eigen::FFT<float> fft;
    std::size_t transforms = 0;
    for (std::size_t start = 0; start + FFT_SIZE <= samples.size(); start += HOP, ++transforms) {
        for (std::size_t n = 0; n < FFT_SIZE; ++n) {
            in[n] = samples[start + n] * window.weights[n];
        }
        fft.fwd(out, in);
        for (std::size_t bin = 0; bin < FFT_SIZE; ++bin) {
            power[bin] += std::norm(out[bin]);
        }
    }
    std::vector<float> row(FFT_SIZE);
    double scale = transforms == 0 ? 0.0 : window.powerGain / static_cast<double>(transforms);
    for (std::size_t bin = 0; bin < FFT_SIZE; ++bin) {
        // Negative frequencies (the upper half of the transform) go to the left.
        row[(bin + FFT_SIZE / 2) % FFT_SIZE] = toDb(power[bin] * scale);
    }
    return row;
}

// Dividing by FFT_SIZE times the sum of squared weights makes the bins add up to the mean power of
// the windowed samples: a tone of amplitude 1 centred on a bin leaves 2/3 there and 1/6 in each
// neighbour. Blocks do not overlap here, and too few samples give zeros.
std::vector<double> binPower(std::span<const std::complex<float>> samples) {
    const Window& window = hann();
    static const double squares = [] {
        double sum = 0;
        for (float w : hann().weights) {
            sum += static_cast<double>(w) * w;
        }
        return sum;
    }();
    std::vector<double> power(FFT_SIZE, 0.0);
    std::vector<std::complex<float>> in(FFT_SIZE);
    std::vector<std::complex<float>> out(FFT_SIZE);
    Eigen::FFT<float> fft;
    std::size_t transforms = 0;
    for (std::size_t start = 0; start + FFT_SIZE <= samples.size();
         start += FFT_SIZE, ++transforms) {
        for (std::size_t n = 0; n < FFT_SIZE; ++n) {
            in[n] = samples[start + n] * window.weights[n];
        }
        fft.fwd(out, in);
        for (std::size_t bin = 0; bin < FFT_SIZE; ++bin) {
            power[bin] += std::norm(out[bin]);
        }
    }
    std::vector<double> bins(FFT_SIZE, 0.0);
    const double scale =
        transforms == 0 ? 0.0 : 1.0 / (FFT_SIZE * squares * static_cast<double>(transforms));
    for (std::size_t bin = 0; bin < FFT_SIZE; ++bin) {
        bins[(bin + FFT_SIZE / 2) % FFT_SIZE] = power[bin] * scale;
    }
    return bins;
}

// Averages in power, not in dB: 0 dB and -20 dB give (1 + 0.01) / 2, about -3 dB, not -10. Each
// row must hold FFT_SIZE columns.
std::vector<float> averageSpectrum(const std::vector<std::vector<float>>& rows) {
    std::vector<double> power(FFT_SIZE, 0.0);
    for (const std::vector<float>& row : rows) {
        for (std::size_t column = 0; column < FFT_SIZE; ++column) {
            power[column] += std::pow(10.0, row[column] / 10.0);
        }
    }
    std::vector<float> average(FFT_SIZE);
    for (std::size_t column = 0; column < FFT_SIZE; ++column) {
        average[column] =
            toDb(rows.empty() ? 0.0 : power[column] / static_cast<double>(rows.size()));
    }
    return average;
}

double columnOffsetHz(std::size_t column, double sampleRateHz) {
    // Converted before subtracting, since an unsigned difference would wrap for the columns left
    // of 0 Hz.
    return (static_cast<double>(column) - static_cast<double>(FFT_SIZE / 2)) * sampleRateHz /
           FFT_SIZE;
}

DbRange chooseRange(const std::vector<std::vector<float>>& rows) {
    std::vector<float> values;
    for (const std::vector<float>& row : rows) {
        values.insert(values.end(), row.begin(), row.end());
    }
    if (values.empty()) {
        return {0, 10};
    }
    // The value a tenth of the way up: of 25 values, index 2, the third smallest. A few very low
    // columns thus do not set the bottom of the range.
    auto floorAt = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 10);
    std::nth_element(values.begin(), floorAt, values.end());
    float low = *floorAt;
    float high = *std::max_element(values.begin(), values.end());
    // At least 10 dB wide, so flat rows at -90 give -90 to -80 and not an empty range.
    return {low, std::max(high, low + 10.0f)};
}

}  // namespace spectrum
