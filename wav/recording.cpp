/*
 * Builds a recording from a parsed WAVE file: its report, plus the raw bytes of the format chunk
 * and, if there is one, the auxi chunk. loadRecording() checks the report before it reads either
 * chunk, and the first check that fails names the problem. The accessors answer from the report,
 * gated by hasBinaryAuxi().
 */
#include "wav/recording.h"

#include "wav/auxi.h"

namespace wav {

// Both the bytes and the parsed chunk must be there, which lets start() and centreFrequency()
// follow report.auxi without a check of their own.
bool Recording::hasBinaryAuxi() const {
    return auxi && report.auxi && !report.auxi->isXml && auxi->size() >= AUXI_TIMES_SIZE;
}

std::optional<Milliseconds> Recording::start() const {
    if (!hasBinaryAuxi() || !report.auxi->times) {
        return std::nullopt;
    }
    return fromSystemTime(report.auxi->times->start);
}

std::optional<std::uint32_t> Recording::centreFrequency() const {
    return hasBinaryAuxi() ? report.auxi->frequency : std::nullopt;
}

LoadedRecording loadRecording(platform::Source& source) {
    std::optional<std::uint64_t> size = source.length();
    if (!size) {
        return {Recording{}, RecordingProblem::notWave};
    }
    return loadRecording(source, readWave(readerOf(source), *size));
}

LoadedRecording loadRecording(platform::Source& source, WaveReport report) {
    LoadedRecording loaded;
    loaded.recording.report = std::move(report);
    // Bound after the move, since `report` no longer holds the contents.
    const WaveReport& read = loaded.recording.report;
    ReadAt readAt = readerOf(source);
    if (read.problem != ReadProblem::none) {
        loaded.problem = RecordingProblem::notWave;
        return loaded;
    }
    if (!read.format || read.format->blockAlign == 0 || !read.data) {
        loaded.problem = RecordingProblem::noFrames;
        return loaded;
    }
    // Comes before the reads, since these sizes decide how much readBytes() is asked for.
    if (read.format->size > LARGEST_HEADER_CHUNK ||
        (read.auxi && read.auxi->size > LARGEST_HEADER_CHUNK)) {
        loaded.problem = RecordingProblem::chunksTooLarge;
        return loaded;
    }
    std::optional<std::vector<std::uint8_t>> format =
        readBytes(readAt, read.format->bodyOffset, read.format->size);
    if (read.auxi) {
        loaded.recording.auxi = readBytes(readAt, read.auxi->bodyOffset, read.auxi->size);
    }
    // An absent auxi chunk is accepted, an unreadable one is not.
    if (!format || (read.auxi && !loaded.recording.auxi)) {
        loaded.problem = RecordingProblem::cannotRead;
        return loaded;
    }
    loaded.recording.format = std::move(*format);
    return loaded;
}

}  // namespace wav
