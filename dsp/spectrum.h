// The waterfall's signal processing, as the field does it: sample blocks in, rows of power in dB
// full scale out. Each row is Welch's estimate over one contiguous block: Hann-windowed
// transforms of FFT_SIZE frames, half overlapping, their power averaged. Pure: no files, no
// pictures.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace spectrum {

inline constexpr std::size_t FFT_SIZE = 1024;
inline constexpr std::size_t TRANSFORMS_PER_ROW = 16;
// The frames of one full row's block: TRANSFORMS_PER_ROW transforms, each half over the last.
inline constexpr std::size_t ROW_FRAMES = FFT_SIZE / 2 * (TRANSFORMS_PER_ROW + 1);
inline constexpr std::size_t MAX_ROWS = 600;

// Where one row's block lies in the capture, in frames.
struct RowBlock {
    std::uint64_t firstFrame = 0;
    std::size_t frames = 0;
};

// Which frames to read for a capture of `frames` frames: one block at the start of each row's
// equal slice of time, MAX_ROWS of them at most and fewer for a short capture, so that a capture
// of any length costs at most MAX_ROWS blocks of ROW_FRAMES. Nothing for fewer than FFT_SIZE
// frames.
std::vector<RowBlock> planRows(std::uint64_t frames);

// Interleaved 16-bit little-endian I and Q, as complex samples of full scale 1. A trailing
// partial frame is left out.
std::vector<std::complex<float>> samplesFromBytes(std::span<const std::byte> bytes);

// One row: the power spectrum of the samples (at least FFT_SIZE of them), in dB full scale (a
// full-scale tone at a bin's frequency reads 0 dB). FFT_SIZE columns from -rate/2 (column 0)
// to +rate/2, the centre frequency at column FFT_SIZE/2.
std::vector<float> rowSpectrum(std::span<const std::complex<float>> samples);

// The power in each bin, as the sum over the bins of a tone is its power and of white noise its
// variance (Parseval, with the Hann window's own power taken out): the average over every whole
// FFT_SIZE block of the samples, none overlapping. FFT_SIZE bins from -rate/2, as a row's columns.
std::vector<double> binPower(std::span<const std::complex<float>> samples);

// The average of the rows' power, in dB: the spectrum of all that was read.
std::vector<float> averageSpectrum(const std::vector<std::vector<float>>& rows);

// The frequency offset from the centre of a column's middle, in hertz.
double columnOffsetHz(std::size_t column, double sampleRateHz);

// The dB range a picture spans: from the noise floor (the 10th percentile of every value) to the
// peak, at least 10 dB wide, so that a weak signal still shows above the noise.
struct DbRange {
    float low = 0;
    float high = 0;
};
DbRange chooseRange(const std::vector<std::vector<float>>& rows);

}  // namespace spectrum
