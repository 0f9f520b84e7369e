/*
 * Carries out a plan and words what the user reads about it. The inputs are opened and loaded
 * first, all or none, and default output names can be checked before writing; then the outputs are
 * written one after another, each reported on its own line, until one fails. Sources and input
 * paths travel as lists in the same order, and a failed read is named by its index, so that order
 * has to hold from opening to reporting.
 */
#include "edit/report.h"

#include <ostream>

#include "platform/progress_line.h"
#include "wav/payload_copy.h"
#include "wav/wording.h"

namespace edit {

std::vector<std::string> OpenInputs::paths() const {
    std::vector<std::string> names;
    for (const Input& input : inputs) {
        names.push_back(input.path);
    }
    return names;
}

// Stops at the first file that cannot be opened or loaded, says why on `out` and gives nothing;
// what was opened before it goes away with `open`.
std::optional<OpenInputs> openAll(const std::vector<std::string>& paths, platform::Disk& disk,
                                  std::ostream& out) {
    OpenInputs open;
    for (const std::string& path : paths) {
        platform::Opened opened = disk.openInput(path);
        if (!opened.source) {
            out << path << ": cannot be read: " << platform::reasonOf(opened.failure) << std::endl;
            return std::nullopt;
        }
        std::unique_ptr<platform::Source> source = std::move(opened.source);
        wav::LoadedRecording loaded = wav::loadRecording(*source);
        if (loaded.problem != wav::RecordingProblem::none) {
            out << path << ": " << wav::recordingProblemWords(loaded.problem) << std::endl;
            return std::nullopt;
        }
        // Source and recording are added together, and not before the recording has loaded, so an
        // index means the same file in both lists.
        open.sources.push_back(std::move(source));
        open.inputs.push_back({path, std::move(loaded.recording)});
    }
    return open;
}

std::optional<std::string> defaultNamesTaken(const std::vector<std::string>& paths,
                                             const std::string& how, platform::Disk& disk) {
    for (const std::string& path : paths) {
        platform::Expected<bool> taken = platform::nameTaken(disk, path);
        // `!taken` means the look itself failed, while `*taken` is its answer. A name that cannot
        // be looked up is turned down just as one in use is.
        if (!taken) {
            return path + ": could not be created: " + platform::reasonOf(taken.error());
        }
        if (*taken) {
            return path + " exists; give " + how + " to replace it";
        }
    }
    return std::nullopt;
}

std::optional<std::string> defaultNamesTaken(const Plan& plan, const std::string& how,
                                             platform::Disk& disk) {
    std::vector<std::string> paths;
    for (const Output& output : plan) {
        paths.push_back(output.planned.path);
    }
    return defaultNamesTaken(paths, how, disk);
}

// No options means nothing to read, which counts as success. The text is set once the whole file
// has been read, so after a failure `doppler` is as it was.
bool readDopplerFile(std::optional<DopplerOptions>& doppler, platform::Disk& disk,
                     std::ostream& out) {
    if (!doppler) {
        return true;
    }
    constexpr std::uint64_t LARGEST = 16 * 1024 * 1024;
    const std::string& path = doppler->path;
    platform::Opened opened = disk.openInput(path);
    if (!opened.source) {
        out << path << ": cannot be read: " << platform::reasonOf(opened.failure) << std::endl;
        return false;
    }
    const std::uint64_t size = opened.source->length().value_or(0);
    // Checked before a string of that size is made. A file of exactly 16 MiB still passes.
    if (size > LARGEST) {
        out << path << ": larger than 16 MiB: not a TLE or a table" << std::endl;
        return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    if (platform::Status read = platform::readFullyAt(
            *opened.source, 0, std::as_writable_bytes(std::span{text.data(), text.size()}));
        !read) {
        out << path << ": cannot be read: " << platform::reasonOf(read.error()) << std::endl;
        return false;
    }
    doppler->text = std::move(text);
    return true;
}

std::string lineFor(const Output& output) {
    return lineFor(output, output.planned.rf64 ? "RF64" : "RIFF");
}

// Gives the line without its end, because execute adds the clipped samples and the remarks. The
// note brings its own comma: "all.wav: START to STOP, 2000 frames, RIFF, a gap of 0.003 s before
// b.wav".
std::string lineFor(const Output& output, std::string_view container) {
    const wav::PlannedOutput& planned = output.planned;
    std::string line = planned.path + ": ";
    if (planned.times) {
        line += wav::isoTime(planned.times->start).value_or("not a valid time") + " to " +
                wav::isoTime(planned.times->stop).value_or("not a valid time");
    } else {
        switch (planned.auxi) {
            case wav::AuxiNote::copied:
                line += "auxi copied unchanged, its start not a valid time";
                break;
            case wav::AuxiNote::xmlLeftOut:
                line += "XML auxi left out";
                break;
            case wav::AuxiNote::xmlKept:
                line += "XML auxi";
                break;
            case wav::AuxiNote::none:
            case wav::AuxiNote::times:
                line += "no auxi";
                break;
        }
    }
    return line + ", " + std::to_string(planned.frames) +
           (planned.frames == 1 ? " frame, " : " frames, ") + std::string(container) + output.note;
}

// An output that was written gives an empty text; execute asks after a failure alone.
std::string failureFor(const wav::PlannedOutput& planned, const wav::Written& written,
                       const std::vector<std::string>& inputPaths) {
    std::string reason = platform::reasonOf(written.cause);
    switch (written.outcome) {
        case wav::WriteOutcome::written:
            break;
        case wav::WriteOutcome::cannotCreate:
            return planned.path + ": could not be created: " + reason;
        case wav::WriteOutcome::leadsToInput:
            return planned.path + ": not written: the name leads to an input";
        case wav::WriteOutcome::readFailed:
            // Here the reason stands without an input's name, unlike other failed reads.
            if (written.cause.kind == platform::Failure::Kind::changed) {
                return planned.path + ": not written: " + reason;
            }
            // `inputPaths` must be in the order of the sources the writer was given; `at` throws
            // for an index outside it.
            return planned.path + ": not written: " + inputPaths.at(written.input) +
                   " could not be read: " + reason;
        case wav::WriteOutcome::writeFailed:
            return planned.path + ": could not be written: " + reason + "; nothing of it is left";
    }
    return "";
}

// The first failure ends the run: the outputs before it stay written and reported, and those after
// it are not tried.
bool execute(const Plan& plan, const std::vector<platform::Source*>& sources,
             const std::vector<std::string>& paths, platform::Disk& disk, std::ostream& out,
             bool showProgress) {
    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    for (const Output& output : plan) {
        wav::Written written;
        {
            // The block ends the progress line's life before the result or the failure goes to the
            // same stream.
            platform::ProgressLine progress(out, output.planned.path + ":", showProgress);
            written = wav::writePlanned(
                output.planned, sources, disk, buffer,
                [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
        }
        if (written.outcome != wav::WriteOutcome::written) {
            out << failureFor(output.planned, written, paths) << std::endl;
            return false;
        }
        out << lineFor(output);
        if (written.clipped > 0) {
            out << ", " << wav::samplesClipped(written.clipped);
        }
        out << output.remarks << std::endl;
    }
    return true;
}

// Lends plain pointers to the other overload; `open` keeps ownership and must stay unchanged
// during the call. The order is kept, so indexes still match `paths`.
bool execute(const Plan& plan, const std::vector<std::unique_ptr<platform::Source>>& open,
             const std::vector<std::string>& paths, platform::Disk& disk, std::ostream& out,
             bool showProgress) {
    std::vector<platform::Source*> sources;
    for (const std::unique_ptr<platform::Source>& source : open) {
        sources.push_back(source.get());
    }
    return execute(plan, sources, paths, disk, out, showProgress);
}

}  // namespace edit
