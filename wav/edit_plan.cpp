#include "wav/edit_plan.h"

#include <string_view>

#include "wav/payload_copy.h"
#include "wav/wave_output.h"

namespace wav {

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
    if (!format || (read.auxi && !loaded.recording.auxi)) {
        loaded.problem = RecordingProblem::cannotRead;
        return loaded;
    }
    loaded.recording.format = std::move(*format);
    return loaded;
}

std::vector<std::uint8_t> auxiWithTimes(std::span<const std::uint8_t> auxi,
                                        const RecordingTimes& times) {
    std::vector<std::uint8_t> body(auxi.begin(), auxi.end());
    // The first 32 bytes of the body capwav writes are the two times; the rest stays as it was.
    std::vector<std::uint8_t> fresh = buildAuxiInfo(times, 0);
    std::copy(fresh.begin(), fresh.begin() + 32, body.begin());
    return body;
}

std::uint64_t PlannedOutput::dataBytes() const {
    std::uint64_t total = 0;
    for (const InputRange& range : ranges) {
        total += range.outputLength();
    }
    return total;
}

PlannedOutput plannedWith(std::string path, std::span<const HeaderChunk> chunks,
                          std::uint64_t frames, std::uint16_t frameSize) {
    PlannedOutput output;
    output.path = std::move(path);
    output.frames = frames;
    output.header = buildHeader(chunks, frames * frameSize, frames);
    output.rf64 =
        std::string_view(reinterpret_cast<const char*>(output.header.data()), 4) == "RF64";
    return output;
}

bool needsMending(const WaveReport& report) {
    return report.problem == ReadProblem::none && report.data &&
           (report.data->beyond > 0 || report.data->present < report.data->declared);
}

PlannedOutput planMend(const Recording& recording, std::size_t input, std::string path,
                       std::uint64_t& cutBytes) {
    const DataChunk& data = *recording.report.data;
    cutBytes = data.there() % recording.frameSize();
    std::vector<HeaderChunk> chunks = {{"fmt ", recording.format}};
    if (recording.auxi) {
        chunks.push_back({"auxi", *recording.auxi});
    }
    PlannedOutput output =
        plannedWith(std::move(path), chunks, recording.frames(), recording.frameSize());
    output.ranges.push_back({input, data.offset, recording.frames() * recording.frameSize()});
    if (recording.hasXmlAuxi()) {
        output.auxi = AuxiNote::xmlKept;
    } else if (recording.start()) {
        output.auxi = AuxiNote::times;
        output.times = recording.report.auxi->times;
    } else if (recording.auxi) {
        output.auxi = AuxiNote::copied;
    }
    return output;
}

namespace {

// An output created (never over any of `inputs`), its room set aside and its header written; or
// what came of it instead.
struct Started {
    std::unique_ptr<platform::Sink> sink;
    Written failed;
};

Started start(const PlannedOutput& output, std::span<platform::Source* const> inputs,
              platform::Disk& disk) {
    platform::Created created = disk.createOutput(output.path, *inputs.front());
    if (!created.sink) {
        if (created.error == platform::CreateError::sameAsSource) {
            return {nullptr, {WriteOutcome::leadsToInput}};
        }
        return {nullptr, {WriteOutcome::cannotCreate, created.cause}};
    }
    for (platform::Source* input : inputs) {
        if (created.replacing && input->id() == created.replacing) {
            // The unwritten output goes, the input stays.
            return {nullptr, {WriteOutcome::leadsToInput}};
        }
    }
    if (platform::Status reserved =
            created.sink->reserve(output.header.size() + output.dataBytes());
        !reserved) {
        return {nullptr, {WriteOutcome::writeFailed, reserved.error()}};
    }
    if (platform::Status written = created.sink->write(std::as_bytes(std::span{output.header}));
        !written) {
        return {nullptr, {WriteOutcome::writeFailed, written.error()}};
    }
    return {std::move(created.sink), {}};
}

Written committed(platform::Sink& sink) {
    platform::Expected<platform::FileId> placed = sink.commit();
    if (!placed) {
        return {WriteOutcome::writeFailed, placed.error()};
    }
    return {};
}

}  // namespace

Written writePlanned(const PlannedOutput& output, std::span<platform::Source* const> inputs,
                     platform::Disk& disk, std::span<std::byte> buffer,
                     const CopyProgress& progress) {
    Started started = start(output, inputs, disk);
    if (!started.sink) {
        return started.failed;
    }
    platform::Sink* sink = started.sink.get();
    std::uint64_t total = output.dataBytes();
    std::uint64_t done = 0;
    std::uint64_t clipped = 0;
    for (const InputRange& range : output.ranges) {
        platform::Source& input = *inputs[range.input];
        if (platform::Status moved = input.seek(range.offset); !moved) {
            return {WriteOutcome::readFailed, moved.error(), range.input};
        }
        std::optional<ConvertingSource> converted;
        if (range.format != SampleFormat::signed16) {
            converted.emplace(input, range.format);
        }
        platform::Source& from = converted ? static_cast<platform::Source&>(*converted) : input;
        platform::CopyResult copy =
            copyInSteps(from, *sink, range.outputLength(), buffer, [&](std::uint64_t copied) {
                if (progress) {
                    progress(done + copied, total);
                }
            });
        if (copy.error == platform::CopyError::read) {
            return {WriteOutcome::readFailed, copy.cause, range.input};
        }
        if (copy.error == platform::CopyError::write) {
            return {WriteOutcome::writeFailed, copy.cause};
        }
        done += range.outputLength();
        clipped += converted ? converted->clipped() : 0;
    }
    for (const InputRange& range : output.ranges) {
        if (platform::Status checked = inputs[range.input]->finished(); !checked) {
            return {WriteOutcome::readFailed, checked.error(), range.input};
        }
    }
    Written written = committed(*sink);
    written.clipped = clipped;
    return written;
}

std::vector<Written> writeTogether(std::span<const PlannedOutput> outputs,
                                   std::span<platform::Source* const> inputs, platform::Disk& disk,
                                   std::span<std::byte> buffer, const CopyProgress& progress) {
    // A turn's share of each output: small, so that what feeds them all runs evenly ahead.
    constexpr std::uint64_t TURN = 256 * 1024;
    std::vector<Written> results(outputs.size());
    std::vector<std::unique_ptr<platform::Sink>> sinks(outputs.size());
    std::vector<std::size_t> rangeAt(outputs.size(), 0);  // the range being copied
    std::vector<std::uint64_t> doneInRange(outputs.size(), 0);
    std::vector<std::uint64_t> written(outputs.size(), 0);  // of the data
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        Started started = start(outputs[k], inputs, disk);
        sinks[k] = std::move(started.sink);
        results[k] = started.failed;
        total += outputs[k].dataBytes();
    }
    // The inputs of output k that no output still being written reads: a source that makes its
    // bytes for several outputs at once need not keep a failed one's.
    auto abandonUnread = [&](std::size_t k) {
        for (const InputRange& range : outputs[k].ranges) {
            bool wanted = false;
            for (std::size_t j = 0; j < outputs.size(); ++j) {
                for (const InputRange& other : outputs[j].ranges) {
                    wanted = wanted || (sinks[j] && other.input == range.input);
                }
            }
            if (!wanted) {
                inputs[range.input]->abandon();
            }
        }
    };
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (!sinks[k]) {
            abandonUnread(k);  // it could not be started
        }
    }
    std::uint64_t done = 0;
    for (bool busy = true; busy;) {
        busy = false;
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            const std::vector<InputRange>& ranges = outputs[k].ranges;
            if (!sinks[k] || rangeAt[k] == ranges.size()) {
                continue;
            }
            const InputRange& range = ranges[rangeAt[k]];
            platform::Source& input = *inputs[range.input];
            platform::Status moved =
                doneInRange[k] == 0 ? input.seek(range.offset) : platform::Status{};
            if (!moved) {
                results[k] = {WriteOutcome::readFailed, moved.error(), range.input};
                sinks[k].reset();
                abandonUnread(k);
                continue;
            }
            std::uint64_t step = std::min(TURN, range.length - doneInRange[k]);
            platform::CopyResult copy = platform::copyBytes(input, *sinks[k], step, buffer);
            if (copy.error != platform::CopyError::none) {
                results[k] = {copy.error == platform::CopyError::read ? WriteOutcome::readFailed
                                                                      : WriteOutcome::writeFailed,
                              copy.cause, range.input};
                sinks[k].reset();  // nothing of it is left; the others go on
                abandonUnread(k);
                continue;
            }
            if ((written[k] + step) / COPY_STEP_SIZE != written[k] / COPY_STEP_SIZE) {
                sinks[k]->startWriteBack();
            }
            written[k] += step;
            doneInRange[k] += step;
            if (doneInRange[k] == range.length) {
                ++rangeAt[k];
                doneInRange[k] = 0;
            }
            done += step;
            busy = true;
        }
        if (progress) {
            progress(done, total);
        }
    }
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (sinks[k]) {
            results[k] = committed(*sinks[k]);
        }
    }
    return results;
}

}  // namespace wav
