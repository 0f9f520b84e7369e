/*
 * Carries out edit plans: an output is created, given its header and the planned input ranges, and
 * committed only once its data has been copied. writePlanned() fills one output range by range,
 * converting samples where the plan asks for it, and can place a companion file along with it.
 * writeTogether() fills several outputs in turns, so one that fails does not stop the others. An
 * output whose sink is dropped before its commit leaves nothing behind, which is why error paths
 * simply return or reset the sink.
 */
#include "wav/executor.h"

#include "wav/payload_copy.h"

namespace wav {
namespace {

// An output created (never over any of `inputs`), its room set aside and its header written; or
// what came of it instead.
struct Started {
    std::unique_ptr<platform::Sink> sink;
    Written failed;
};

Started start(const PlannedOutput& output, std::span<platform::Source* const> inputs,
              platform::Disk& disk) {
    // Only the first input is passed on here, so there must be at least one; the loop below
    // compares all of them by file id.
    platform::Created created = disk.createOutput(output.path, *inputs.front());
    if (!created.sink) {
        if (created.error == platform::CreateError::sameAsSource) {
            return {nullptr, {WriteOutcome::leadsToInput}};
        }
        return {nullptr, {WriteOutcome::cannotCreate, created.cause}};
    }
    for (platform::Source* input : inputs) {
        // Without the first test, an input that has no id would equal an empty `replacing`, and an
        // output that replaces nothing would be refused.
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

Written committed(const PlannedOutput& output, platform::Sink& sink) {
    // The time is set while the output is still uncommitted; if that fails, commit() is not
    // reached and the output is not placed.
    if (output.modified) {
        if (platform::Status set = sink.setModified(*output.modified); !set) {
            return {WriteOutcome::writeFailed, set.error()};
        }
    }
    platform::Expected<platform::FileId> placed = sink.commit();
    if (!placed) {
        return {WriteOutcome::writeFailed, placed.error()};
    }
    return {};
}

}  // namespace

Written writePlanned(const PlannedOutput& output, std::span<platform::Source* const> inputs,
                     platform::Disk& disk, std::span<std::byte> buffer,
                     const CopyProgress& progress, const Companion& companion) {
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
                    // `copied` counts this range alone, in output bytes: with 1000 bytes done by
                    // earlier ranges and 500 of this one, progress is told 1500.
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
    // Each input used is asked once more before anything is committed, so a failure it reports
    // only at the end still keeps the output from being placed. An input with several ranges is
    // asked once for each.
    for (const InputRange& range : output.ranges) {
        if (platform::Status checked = inputs[range.input]->finished(); !checked) {
            return {WriteOutcome::readFailed, checked.error(), range.input};
        }
    }
    if (!companion) {
        Written written = committed(output, *sink);
        written.clipped = clipped;
        return written;
    }
    // This lives until the return, so it spans making the companion, both commits and the removal
    // below.
    platform::HeldSignals held;
    platform::Expected<std::unique_ptr<platform::Sink>> made = companion();
    if (!made) {
        return {WriteOutcome::writeFailed, made.error(), 0, clipped, true};
    }
    Written written = committed(output, *sink);
    written.clipped = clipped;
    if (written.outcome != WriteOutcome::written) {
        return written;
    }
    // The output is already in place by now, so it is taken away again when its companion cannot
    // follow. The removal's own result is ignored; the companion's error is the one returned.
    if (platform::Expected<platform::FileId> placed = (*made)->commit(); !placed) {
        (void)disk.removePlaced(output.path);
        return {WriteOutcome::writeFailed, placed.error(), 0, clipped, true};
    }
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
                    // A sink stays until the function ends, so an output that has finished copying
                    // still counts as wanting its inputs. The failed output must have lost its own
                    // sink before this runs, or it would count too.
                    wanted = wanted || (sinks[j] && other.input == range.input);
                }
            }
            if (!wanted) {
                inputs[range.input]->abandon();
            }
        }
    };
    // This needs a loop of its own: while sinks were still being made, an input of a later output
    // would have looked unwanted.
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
            // Only a range's first turn seeks. Later turns read on from where the last one
            // stopped, so nothing else may move that input's position in between.
            platform::Status moved =
                doneInRange[k] == 0 ? input.seek(range.offset) : platform::Status{};
            if (!moved) {
                results[k] = {WriteOutcome::readFailed, moved.error(), range.input};
                sinks[k].reset();
                abandonUnread(k);
                continue;
            }
            // A range of 600 KiB goes in turns of 256, 256 and 88 KiB; an empty one is passed in a
            // single turn of 0 bytes.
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
            // The quotient changes when this turn reaches or crosses a multiple of COPY_STEP_SIZE.
            // If that were four turns long, the fourth, eighth and so on would start a write-back.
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
    // Outputs are committed independently, so one failing here does not undo the others. Those
    // that failed earlier have no sink and keep the result already recorded.
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (sinks[k]) {
            results[k] = committed(outputs[k], *sinks[k]);
        }
    }
    return results;
}

}  // namespace wav
