/*
 * Turns the data of an I/Q recording into the text of its signals, or gives the reason why there
 * is none. The data is cut into time steps that meet without gaps, and each step's mean power per
 * bin is worked out on its own, so the steps can be shared among threads. That table goes to
 * dsp::findSignals, which answers in bin and step numbers. The same step boundaries and bin width
 * turn these back into times and hertz, so measuring and reporting must keep to one formula.
 */
#include "info/signals.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "dsp/signals.h"
#include "dsp/spectrum.h"
#include "info/every_core.h"
#include "info/figures_text.h"
#include "wav/recording_times.h"

namespace info {
namespace {

constexpr std::size_t MOST_STEPS = 600;
constexpr std::size_t LEAST_TRANSFORMS = 8;  // a step's, so that noise alone stays under 10 dB
// 65,536 frames, or 256 KiB at 4 bytes a frame; as a multiple of the transform size, a full piece
// splits no transform between two reads.
constexpr std::size_t PIECE_FRAMES = 64 * spectrum::FFT_SIZE;
constexpr unsigned MOST_THREADS =
    32;  // each holds under 1 MiB: the transforms, not the reads, are the cost

// The mean power in each bin of frames [first, last), read in pieces of whole transforms.
platform::Expected<std::vector<double>, platform::Failure> stepPower(platform::Source& source,
                                                                     std::uint64_t dataOffset,
                                                                     std::uint64_t first,
                                                                     std::uint64_t last) {
    std::vector<double> sum(spectrum::FFT_SIZE, 0.0);
    std::uint64_t transforms = 0;
    std::vector<std::byte> bytes(4 * PIECE_FRAMES);
    for (std::uint64_t at = first; at + spectrum::FFT_SIZE <= last;) {
        // Frames at the end too few for a transform are left out. For 70,000 frames the first
        // piece holds 65,536 (64 transforms), the second 4,096 (4), and 368 stay unused.
        const std::uint64_t whole = (last - at) / spectrum::FFT_SIZE * spectrum::FFT_SIZE;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(PIECE_FRAMES, whole));
        if (platform::Status read = platform::readFullyAt(source, dataOffset + 4 * at,
                                                          std::span(bytes).first(4 * count));
            !read) {
            return read.error();
        }
        const std::vector<std::complex<float>> samples =
            spectrum::samplesFromBytes(std::span(bytes).first(4 * count));
        const std::vector<double> power = spectrum::binPower(samples);
        const std::uint64_t n = count / spectrum::FFT_SIZE;
        for (std::size_t k = 0; k < sum.size(); ++k) {
            // Weighted by its transforms, a short last piece counts for no more than its share: 4
            // against 64 above, not one half.
            sum[k] += power[k] * static_cast<double>(n);
        }
        transforms += n;
        at += count;
    }
    for (double& power : sum) {
        // The 1 keeps a range without a whole transform from dividing by zero; its bins stay 0.
        power /= static_cast<double>(std::max<std::uint64_t>(1, transforms));
    }
    return sum;
}

}  // namespace

Line findSignalsIn(const wav::WaveReport& report, platform::Source& source, double minSnrDb) {
    if (!report.format || !wav::isComplexInt16(*report.format) || !report.data) {
        return platform::unexpected(
            std::string("  signals: not found, only 16-bit 2-channel PCM (I/Q) is looked in\n"));
    }
    const std::uint32_t rate = report.format->sampleRate;
    const std::uint64_t frames = report.data->there() / 4;
    // 100,000 frames give 12 steps of about 8,333 frames; from 4,915,200 frames on, the count
    // stays at 600 and the steps grow longer.
    const std::uint64_t steps =
        std::min<std::uint64_t>(MOST_STEPS, frames / (LEAST_TRANSFORMS * spectrum::FFT_SIZE));
    // Must come before stepFirst and when, which divide by steps and rate.
    if (steps == 0 || rate == 0) {
        return platform::unexpected("  signals: not found, fewer than " +
                                    std::to_string(LEAST_TRANSFORMS * spectrum::FFT_SIZE) +
                                    " frames\n");
    }
    // Multiplying before dividing spreads the remainder over the steps: step t ends where t + 1
    // begins, and stepFirst(steps) is the frame count itself.
    auto stepFirst = [&](std::uint64_t t) { return t * frames / steps; };
    platform::Expected<std::vector<std::vector<double>>, platform::Failure> power =
        onEveryCore<std::vector<double>>(steps, MOST_THREADS, [&](std::uint64_t t) {
            return stepPower(source, report.data->offset, stepFirst(t), stepFirst(t + 1));
        });
    if (!power) {
        return platform::unexpected("  signals: not found, the data could not be read: " +
                                    platform::reasonOf(power.error()) + "\n");
    }
    const dsp::FoundSignals found = dsp::findSignals(*power, minSnrDb);
    const double bin = static_cast<double>(rate) / spectrum::FFT_SIZE;
    std::optional<wav::Milliseconds> start;
    std::optional<std::uint32_t> centre;
    if (report.auxi && report.auxi->times) {
        start = wav::fromSystemTime(report.auxi->times->start);
        centre = report.auxi->frequency;
    }
    auto when = [&](std::uint64_t frame) {
        return start ? wav::isoTime(wav::instantAfterFrames(*start, frame, rate))
                     : fixed("%.3f s", static_cast<double>(frame) / rate);
    };
    std::string lines = "  signals: noise floor " + dbfsOfPower(found.floor) + " in each bin of " +
                        fixed("%.1f Hz", bin) + "; " + std::to_string(found.signals.size()) +
                        " of " + fixed("%g", minSnrDb) + " dB SNR or more\n";
    for (const dsp::FoundSignal& signal : found.signals) {
        // Bin 512 is the centre frequency. At a rate of 2,048,000 Hz a bin is 2,000 Hz wide, so
        // bins 520 to 523 have their middle at (521.5 - 512) * 2,000 = +19,000 Hz.
        const double offset =
            (static_cast<double>(signal.low + signal.high) / 2 - spectrum::FFT_SIZE / 2.0) * bin;
        const std::string at = centre ? std::to_string(std::llround(*centre + offset)) + " Hz"
                                      : fixed("%+.0f Hz", offset) + " from the centre";
        // The last bin and the last step belong to the signal, hence each + 1: bins 520 to 523 are
        // 8,000 Hz wide, and a signal still on in the final step ends where the data ends.
        lines += "    " + at + ", " +
                 fixed("%.0f Hz wide", static_cast<double>(signal.high - signal.low + 1) * bin) +
                 ": peak " + dbfsOfPower(signal.peak) + ", mean " + dbfsOfPower(signal.mean) +
                 ", SNR " + fixed("%.1f dB", signal.snrDb) + ", " +
                 when(stepFirst(signal.firstStep)) + " to " + when(stepFirst(signal.lastStep + 1)) +
                 ", on " +
                 fixed("%.0f %%",
                       100.0 * static_cast<double>(signal.stepsOn) / static_cast<double>(steps)) +
                 " of the time\n";
    }
    return lines;
}

}  // namespace info
