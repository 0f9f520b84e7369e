/*
 * Opens the inputs of an edit, has its planned outputs written and turns what came of each into
 * one line of text. The path runs from openInputs, through the caller's plan, to writePlan and on
 * to execute, which writes one output at a time with writeShown and words the result with lineOf
 * or failureFor. Sources and parsed inputs are kept in two lists of the same order, so the input
 * number in a write's result also finds the path to name. Failures come back as finished lines,
 * and say prints a line and hands back the exit status its caller returns.
 */
#include "edit/cli/report.h"

#include "edit/cli/exit_status.h"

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

// The sources stay owned by this object, so the pointers are good only while it lives. Their order
// is the order of paths(), which lets failureFor name an input by the number the executor reports.
std::vector<platform::Source*> OpenInputs::sourcePointers() const {
    std::vector<platform::Source*> pointers;
    for (const std::unique_ptr<platform::Source>& source : sources) {
        pointers.push_back(source.get());
    }
    return pointers;
}

platform::Expected<OpenInputs, std::string> openInputs(const std::vector<std::string>& paths,
                                                       platform::Disk& disk) {
    // With no paths the loop does not run and the result is an empty success. The first failure
    // returns at once, and the sources opened before it are released with this local.
    OpenInputs open;
    for (const std::string& path : paths) {
        platform::Opened opened = disk.openInput(path);
        if (!opened.source) {
            return platform::unexpected(path +
                                        ": cannot be read: " + platform::reasonOf(opened.failure));
        }
        std::unique_ptr<platform::Source> source = std::move(opened.source);
        wav::LoadedRecording loaded = wav::loadRecording(*source);
        if (loaded.problem != wav::RecordingProblem::none) {
            return platform::unexpected(path + ": " +
                                        std::string(wav::recordingProblemWords(loaded.problem)));
        }
        // Both lists grow together, and only after the header was accepted, so sources[i] and
        // inputs[i] are the same file. Moving the unique_ptr leaves the source itself where it was
        // when the recording was loaded from it.
        open.sources.push_back(std::move(source));
        open.inputs.push_back({path, std::move(loaded.recording)});
    }
    return open;
}

namespace {

// --doppler's FILE read whole into its options, or the line that says why not.
platform::Expected<void, std::string> readDopplerFile(DopplerOptions& doppler,
                                                      platform::Disk& disk) {
    constexpr std::uint64_t LARGEST = 16 * 1024 * 1024;
    const std::string& path = doppler.path;
    platform::Opened opened = disk.openInput(path);
    if (!opened.source) {
        return platform::unexpected(path +
                                    ": cannot be read: " + platform::reasonOf(opened.failure));
    }
    const std::uint64_t size = opened.source->length().value_or(0);
    // Checked before the string is allocated, so a huge file named by mistake costs no memory. A
    // file of exactly 16777216 bytes still passes.
    if (size > LARGEST) {
        return platform::unexpected(path + ": larger than 16 MiB: not a TLE or a table");
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    if (platform::Status read = platform::readFullyAt(
            *opened.source, 0, std::as_writable_bytes(std::span{text.data(), text.size()}));
        !read) {
        return platform::unexpected(path + ": cannot be read: " + platform::reasonOf(read.error()));
    }
    // Set only after the whole read succeeded: a failure leaves the options' text as it was.
    doppler.text = std::move(text);
    return {};
}

}  // namespace

platform::Expected<OpenInputs, std::string> openRecording(const std::string& file,
                                                          platform::Disk& disk,
                                                          std::optional<DopplerOptions>* doppler) {
    // The recording goes first, so when both files are bad the line is about the recording.
    platform::Expected<OpenInputs, std::string> open = openInputs({file}, disk);
    // `doppler` may be null, or may point to an empty optional; either way there is no second
    // file. The pointer has to be tested before it is followed.
    if (open && doppler && *doppler) {
        if (platform::Expected<void, std::string> read = readDopplerFile(**doppler, disk); !read) {
            return platform::unexpected(read.error());
        }
    }
    return open;
}

std::optional<std::string> defaultNamesTaken(const std::vector<std::string>& paths,
                                             const std::string& how, platform::Disk& disk) {
    for (const std::string& path : paths) {
        // Two answers in one: `!taken` is a lookup that failed, `*taken` a name already in use.
        platform::Expected<bool> taken = platform::nameTaken(disk, path);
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

std::string lineFor(const Output& output) {
    return lineFor(output, output.planned.rf64 ? "RF64" : "RIFF");
}

std::string lineFor(const Output& output, std::string_view container) {
    const wav::PlannedOutput& planned = output.planned;
    std::string line = planned.path + ": ";
    // Either time can fail to be worded on its own; the substitute words keep the line's shape.
    if (planned.times) {
        line += wav::isoTime(planned.times->start).value_or("not a valid time") + " to " +
                wav::isoTime(planned.times->stop).value_or("not a valid time");
    } else {
        // Reached only when there are no times to show, which is why `times` is worded like `none`
        // here.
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
    // Just 1 takes the singular, so 0 gives "0 frames". The note follows the container with
    // nothing between, so it has to bring its own separator.
    return line + ", " + std::to_string(planned.frames) +
           (planned.frames == 1 ? " frame, " : " frames, ") + std::string(container) + output.note;
}

// Meant for an outcome other than `written`, which gives an empty string.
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
            // This kind's reason stands alone: no input is named and `inputPaths` is not
            // consulted.
            if (written.cause.kind == platform::Failure::Kind::changed) {
                return planned.path + ": not written: " + reason;
            }
            // With inputs a.wav and b.wav, input 1 gives "x.wav: not written: b.wav could not be
            // read: ...". at() throws if the number is out of range, so the paths must match the
            // sources handed to the executor.
            return planned.path + ": not written: " + inputPaths.at(written.input) +
                   " could not be read: " + reason;
        case wav::WriteOutcome::writeFailed:
            return planned.path + ": could not be written: " + reason + "; nothing of it is left";
    }
    return "";
}

std::string lineOf(const Output& output, const LineParts& parts) {
    std::string line = parts.container.empty() ? lineFor(output) : lineFor(output, parts.container);
    // `before` is appended as it is and needs its own leading comma, while the clipped count gets
    // one here. A count of 0 is not mentioned.
    line += parts.before;
    if (parts.clipped > 0) {
        line += ", " + wav::samplesClipped(parts.clipped);
    }
    return line + output.remarks;
}

wav::Written writeShown(const wav::PlannedOutput& output, std::span<platform::Source* const> inputs,
                        Run& run, const wav::Companion& companion) {
    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    // A local, so it ends with this call, before execute prints the result line on the same
    // stream.
    platform::ProgressLine progress(run.out, output.path + ":", run.showProgress);
    return wav::writePlanned(
        output, inputs, run.disk, buffer,
        [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); }, companion);
}

std::vector<wav::Written> writeShownTogether(std::span<const wav::PlannedOutput> outputs,
                                             std::span<platform::Source* const> inputs, Run& run) {
    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    // `outputs` must not be empty: the first one's name heads the progress line for them all.
    platform::ProgressLine progress(run.out, outputs.front().path + ":", run.showProgress);
    return wav::writeTogether(
        outputs, inputs, run.disk, buffer,
        [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
}

int say(Run& run, const std::string& line, int status) {
    // std::endl flushes, so a line is out before the next output, perhaps a long one, begins.
    run.out << line << std::endl;
    return status;
}

bool execute(const Plan& plan, std::span<platform::Source* const> sources,
             const std::vector<std::string>& paths, Run& run) {
    for (const Output& output : plan) {
        wav::Written written = writeShown(output.planned, sources, run);
        if (written.outcome != wav::WriteOutcome::written) {
            // The status is of no use here and is dropped; the caller learns of the failure from
            // the return value.
            say(run, failureFor(output.planned, written, paths), 0);
            return false;
        }
        say(run, lineOf(output, {"", "", written.clipped}), 0);
    }
    return true;
}

int writePlan(Run& run, const OpenInputs& open, const Planned& planned,
              const std::string& replace) {
    if (!planned) {
        return say(run, planned.error().message, EXIT_NOT_WRITTEN);
    }
    if (!replace.empty()) {
        // All the names are looked up before anything is written, so a split whose third part
        // exists does not leave two new parts behind.
        if (std::optional<std::string> taken = defaultNamesTaken(*planned, replace, run.disk)) {
            return say(run, *taken, EXIT_NOT_WRITTEN);
        }
    }
    // The two temporary lists live until execute has returned, as they belong to this one
    // expression; the sources they refer to are held by `open`.
    return execute(*planned, open.sourcePointers(), open.paths(), run) ? EXIT_WRITTEN
                                                                       : EXIT_NOT_WRITTEN;
}

std::string replaceUnless(const Command& command) {
    return command.has("--replace") ? "" : "--replace";
}

}  // namespace edit
