/*
 * Draws a recording's spectrum over time into a PNG and puts it beside the WAV file.
 * drawWaterfallOf refuses what it cannot draw, has the rows planned from the number of whole
 * frames, reads one block per row and turns it into a spectrum, and then hands the rows, their
 * average and a common dB range to the drawing code. writeWaterfall wraps that with the file's
 * name, the writing and the line for the report.
 */
#include "info/waterfall.h"

#include "dsp/spectrum.h"
#include "info/waterfall_picture.h"
#include "platform/paths.h"

namespace info {
namespace {

constexpr std::uint64_t FRAME_BYTES = 4;

}  // namespace

std::string waterfallPathFor(const std::string& wavePath) {
    return platform::besidePath(wavePath, ".png");
}

Waterfall drawWaterfallOf(const wav::WaveReport& report, const wav::ReadAt& readAt,
                          const std::string& fileName) {
    if (report.problem != wav::ReadProblem::none || !report.data) {
        return platform::unexpected(std::string("no data to draw"));
    }
    // A sample rate of 0 is refused as well, because the duration is divided by it below.
    if (!report.format || !wav::isComplexInt16(*report.format) || report.format->sampleRate == 0) {
        return platform::unexpected(std::string("only 16-bit 2-channel PCM is drawn"));
    }
    const wav::DataChunk& data = *report.data;
    // Whole frames only: 4099 bytes give 1024 frames, and the last 3 bytes are not used.
    std::uint64_t frames = data.there() / FRAME_BYTES;
    std::vector<spectrum::RowBlock> plan = spectrum::planRows(frames);
    if (plan.empty()) {
        std::string reason = "fewer than ";
        reason += std::to_string(spectrum::FFT_SIZE);
        return platform::unexpected(reason + " frames");
    }
    std::vector<std::vector<float>> rows;
    rows.reserve(plan.size());
    for (const spectrum::RowBlock& row : plan) {
        // Rows count in frames and the file in bytes: a row that starts at frame 1000 is read 4000
        // bytes after the start of the data.
        std::optional<std::vector<std::uint8_t>> block = wav::readBytes(
            readAt, data.offset + row.firstFrame * FRAME_BYTES, row.frames * FRAME_BYTES);
        if (!block) {
            return platform::unexpected(std::string("the data could not be read"));
        }
        rows.push_back(
            spectrum::rowSpectrum(spectrum::samplesFromBytes(std::as_bytes(std::span{*block}))));
    }
    WaterfallAxes axes;
    axes.fileName = fileName;
    axes.sampleRateHz = report.format->sampleRate;
    axes.durationSeconds = static_cast<double>(frames) / report.format->sampleRate;
    if (report.auxi && report.auxi->times) {
        axes.centreHz = report.auxi->frequency.value_or(0);
        axes.start = wav::fromSystemTime(report.auxi->times->start);
    }
    // The range is chosen from all rows together, which is why they are kept until here: one
    // colour then means the same level everywhere in the picture.
    spectrum::DbRange range = spectrum::chooseRange(rows);
    Picture picture = drawWaterfall(rows, spectrum::averageSpectrum(rows), range, axes);
    std::vector<std::uint8_t> png = encodePng(picture);
    // An empty result is how encodePng reports a failure.
    if (png.empty()) {
        return platform::unexpected(std::string("the picture could not be encoded"));
    }
    return png;
}

Line writeWaterfall(const std::string& path, const wav::WaveReport& report,
                    platform::Source& source, platform::Disk& disk) {
    Waterfall waterfall =
        drawWaterfallOf(report, wav::readerOf(source), platform::fileNameOf(path));
    if (!waterfall) {
        return platform::unexpected("  waterfall: not drawn, " + waterfall.error() + "\n");
    }
    std::string picturePath = waterfallPathFor(path);
    platform::Status written =
        platform::writeWholeFile(disk, picturePath, std::as_bytes(std::span{*waterfall}), source);
    if (!written) {
        return platform::unexpected("  waterfall: " + picturePath + " could not be written: " +
                                    platform::reasonOf(written.error()) + "\n");
    }
    std::string line = "  waterfall: " + picturePath;
    // report.data can be used unchecked here: without it drawWaterfallOf would have given an error
    // and the function would have returned above.
    if (report.data->present < report.data->declared) {
        line += ", drawn from the " + std::to_string(report.data->present) + " bytes present";
    }
    return line + "\n";
}

}  // namespace info
