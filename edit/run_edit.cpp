/*
 * Turns a verb with its operands and options into new recordings and an exit status. runEdit()
 * sorts the arguments into a Command, checks them and hands over to the function for the verb.
 * That function opens the inputs, asks a plan function what the outputs will be, and has
 * wav::writePlanned() or wav::writeTogether() write them through the platform::Disk it was given.
 * A read failure names its source by index, so the lists of sources and of paths must match.
 * Result lines, refusals and progress go to one stream, `out`.
 */
#include "edit/run_edit.h"

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>

#include "edit/checked_source.h"
#include "edit/edit_times.h"
#include "edit/extract.h"
#include "edit/import.h"
#include "edit/import_files.h"
#include "edit/plans.h"
#include "interop/units.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "platform/progress_line.h"
#include "wav/payload_copy.h"
#include "wav/wording.h"

#ifndef CAPWAV_VERSION
#error "CAPWAV_VERSION is the project's version, from CMakeLists.txt"
#endif

namespace edit {
namespace {

// Shown after the reason by wrongCommand() as well as by --help, so a change to the options in
// takes() or runEdit() needs one here too.
constexpr std::string_view USAGE =
    "Usage: capwav-edit cut FILE FROM TO [-o OUT]\n"
    "       capwav-edit join -o OUT FILE FILE...\n"
    "       capwav-edit split FILE (--size SIZE | --every SECONDS)\n"
    "       capwav-edit plain FILE [--size SIZE]\n"
    "       capwav-edit mend FILE...\n"
    "       capwav-edit import FILE [--freq FREQ] [--rate RATE] [--start TIME]\n"
    "                          [--utc-offset OFFSET] [--type TYPE] [--no-verify] [-o OUT]\n"
    "       capwav-edit extract FILE (--centre FREQ | --offset HZ)... --width HZ [--rate RATE]\n"
    "                           [--gain DB|auto] [--from FROM] [--to TO] [--threads N] [-o OUT]";

// The figures are written out by hand: the -1 dBFS of --gain auto, for one, is worked out in
// autoGain(), and the two must be changed together.
constexpr std::string_view HELP =
    "Makes new I/Q WAV recordings out of existing ones, every sample as it was, with the auxi's\n"
    "start and stop times made right; the inputs are never changed, and an output appears only\n"
    "once it is complete and on the disk.\n"
    "  cut    the frames from FROM to TO into NAME.cut.wav (or OUT). FROM and TO are seconds\n"
    "         from the start (90, 2.5), a UTC clock time (17:36:05.250) or date and time\n"
    "         (2026-12-22T17:36:05Z); TO may also be +SECONDS after FROM, or end\n"
    "  join   the files' data in order into OUT, under the first file's fmt and auxi; they must\n"
    "         share format and frequency and follow each other within 1 s\n"
    "  split  parts NAME.part1.wav... of at most SIZE bytes each (4G, 2000M, 512K, or bytes),\n"
    "         or of SECONDS each\n"
    "  plain  a copy with the 44-byte header that fixed-header players read, named\n"
    "         NAME_YYYYMMDD_HHMMSSZ_FREQHz.wav, in parts over SIZE (default 4294967295 bytes)\n"
    "  mend   NAME.mended.wav, a whole copy of a file whose header does not match its data\n"
    "  import another program's recording as 16-bit I/Q with its frequency and times: a SigMF\n"
    "         recording (.sigmf-meta, .sigmf-data, .sigmf), a WAV of any sample type, or a raw\n"
    "         capture; into BASE.wav, NAME.imported.wav or CAPTURE.wav beside it (or OUT).\n"
    "         Each value comes from the option, else the file, else a recorder's name, else\n"
    "         the file's times: FREQ and RATE in Hz with k, M or G (137.5M); TIME as\n"
    "         2026-12-22T17:36:05Z or with +HH:MM; OFFSET +HH:MM, the zone of a local time\n"
    "         in the name; TYPE cu8, cs8, cs16, cf32 or a SigMF datatype (ci16_be...).\n"
    "         A default name never replaces a file (give -o); a SigMF core:sha512 is\n"
    "         checked as the data is read (--no-verify: not)\n"
    "  extract a narrow channel at each --centre (or --offset from the recording's centre),\n"
    "         ±width/2 kept, at the highest rate that divides the recording's and is at least\n"
    "         1.2 × width (or RATE), into NAME.FREQHz.wav (NAME.channelK.wav without a\n"
    "         centre, or OUT); 0.7 × width and more from the centre is 100 dB down; --gain\n"
    "         lifts a quiet channel (auto: its peak to -1 dBFS), and the line gives its level;\n"
    "         --from and --to as for cut;\n"
    "         --threads N (default: every core, at most 32) gives the same bytes for every N\n"
    "  --help, --version\n"
    "Exit status: 0 when every output was written, 1 when one could not be or the request does\n"
    "not fit the recording, 2 for a wrong command line.";

// An empty optional means "not given", which is what the check for an option given twice and the
// choice of defaults go by. The option texts are kept as typed until they are parsed, so that a
// refusal can quote them.
struct Command {
    std::string verb;
    std::vector<std::string> operands;
    std::optional<std::string> output;
    std::optional<std::string> size;
    std::optional<std::string> every;
    std::optional<std::string> frequency;
    std::optional<std::string> rate;
    std::optional<std::string> start;
    std::optional<std::string> utcOffset;
    std::optional<std::string> type;
    std::optional<std::string> width;
    std::optional<std::string> gain;
    // The texts of extract's --from and --to, parsed in extractCommand(). The operands of cut go
    // straight into `from` and `to` below.
    std::optional<std::string> fromOption;
    std::optional<std::string> toOption;
    std::optional<std::string> threads;
    // A list and not a single slot, as these options may be repeated and mixed; the order typed is
    // the order in which the channels are handed to the plan.
    std::vector<std::pair<std::string, std::string>> channels;  // --centre or --offset, its value
    bool noVerify = false;
    // What the operands and options say, read once while the command line is checked.
    std::optional<CutPoint> from;
    std::optional<CutPoint> to;
    SplitBy split;
    ImportOptions import;
};

// The messages that refuse a frequency give this limit in digits, 4294967295, and do not follow a
// change made here.
constexpr std::uint64_t MAX_FREQUENCY = wav::MAX_FREQUENCY_HZ;

// A number of hertz from 1 to `largest`, as FREQ and RATE are written.
std::optional<std::uint32_t> hertzIn(const std::string& text, std::uint64_t largest) {
    std::optional<std::int64_t> hertz = interop::parseHertz(text);
    if (!hertz || *hertz < 1 || static_cast<std::uint64_t>(*hertz) > largest) {
        return std::nullopt;
    }
    // Narrowed only after both bounds are checked, and `largest` must itself fit 32 bits:
    // otherwise 4294967297 would come out as 1.
    return static_cast<std::uint32_t>(*hertz);
}

// Gives back the status so that a caller can refuse and return in one statement.
int wrongCommand(std::ostream& out, const std::string& why) {
    out << "capwav-edit: " << why << "\n" << USAGE << std::endl;
    return EXIT_WRONG_COMMAND;
}

// The options each verb takes.
bool takes(std::string_view verb, std::string_view option) {
    if (option == "-o") {
        return verb == "cut" || verb == "join" || verb == "import" || verb == "extract";
    }
    if (option == "--size") {
        return verb == "split" || verb == "plain";
    }
    if (option == "--rate") {
        return verb == "import" || verb == "extract";
    }
    if (option == "--freq" || option == "--start" || option == "--utc-offset" ||
        option == "--type") {
        return verb == "import";
    }
    if (option == "--centre" || option == "--offset" || option == "--width" || option == "--gain" ||
        option == "--from" || option == "--to" || option == "--threads") {
        return verb == "extract";
    }
    // An option that none of the tests above knows also ends here and is refused, whatever the
    // verb.
    return option == "--every" && verb == "split";
}

// The result line without its line end, since the callers add clipped counts, levels and remarks.
// An output with times reads like "a.wav: START to STOP, 300 frames, RIFF", followed by the plan's
// note.
std::string lineFor(const Output& output) {
    const wav::PlannedOutput& planned = output.planned;
    std::string line = planned.path + ": ";
    if (planned.times) {
        // Start and stop are put into words separately, so one that is not a valid time does not
        // hide the other.
        line += wav::isoTime(planned.times->start).value_or("not a valid time") + " to " +
                wav::isoTime(planned.times->stop).value_or("not a valid time");
    } else {
        // What became of the auxi is told only when there are no times to show.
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
           (planned.frames == 1 ? " frame, " : " frames, ") + (planned.rf64 ? "RF64" : "RIFF") +
           output.note;
}

// written.input is an index into the sources the writer was given, so inputPaths must have an
// entry for each of them, in the same order; at() throws if it falls short.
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
            // A changed input is told by the reason alone, without the input's path or "could not
            // be read".
            if (written.cause.kind == platform::Failure::Kind::changed) {
                return planned.path + ": not written: " + reason;
            }
            return planned.path + ": not written: " + inputPaths.at(written.input) +
                   " could not be read: " + reason;
        case wav::WriteOutcome::writeFailed:
            return planned.path + ": could not be written: " + reason + "; nothing of it is left";
    }
    // Of the outcomes listed, only `written` comes here. Both callers test for it first, so the
    // empty text is not printed.
    return "";
}

// The inputs of one edit, open for as long as it lasts.
struct OpenInputs {
    // The two lists run side by side: sources[i] is the open file that inputs[i] was loaded from.
    std::vector<std::unique_ptr<platform::Source>> sources;
    std::vector<Input> inputs;
};

// All or nothing: the first file that cannot be opened or understood gets its line, and the ones
// opened before it are closed as `open` goes out of scope.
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
        // Added only once the file has passed both checks, so the two lists stay equally long.
        open.sources.push_back(std::move(source));
        open.inputs.push_back({path, std::move(loaded.recording)});
    }
    return open;
}

// Writes the plan's outputs in order, one open at a time; the first that fails ends it, and the
// complete ones before it stay. `paths` name the sources in messages.
bool execute(const Plan& plan, const std::vector<platform::Source*>& sources,
             const std::vector<std::string>& paths, platform::Disk& disk, std::ostream& out,
             bool showProgress) {
    // One buffer serves all the outputs, as they are written one after another.
    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    for (const Output& output : plan) {
        wav::Written written;
        {
            // The block ends the progress line's life before the result or the failure is written
            // to the same stream.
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

// The same for sources held by owners. They stay with the caller, who must keep them until this
// returns; the order is kept, so that indices still match `paths`.
bool execute(const Plan& plan, const std::vector<std::unique_ptr<platform::Source>>& open,
             const std::vector<std::string>& paths, platform::Disk& disk, std::ostream& out,
             bool showProgress) {
    std::vector<platform::Source*> sources;
    for (const std::unique_ptr<platform::Source>& source : open) {
        sources.push_back(source.get());
    }
    return execute(plan, sources, paths, disk, out, showProgress);
}

// In the order of open.inputs, which is that of open.sources, as failureFor() needs it.
std::vector<std::string> pathsOf(const OpenInputs& open) {
    std::vector<std::string> paths;
    for (const Input& input : open.inputs) {
        paths.push_back(input.path);
    }
    return paths;
}

// Opens, plans, looks for files in the way and only then writes, so a refusal in the first three
// steps leaves no output behind. `opened` owns the sources and must last until execute() returns.
int runImport(const std::string& file, const ImportOptions& options, bool verify,
              platform::Disk& disk, std::ostream& out, bool showProgress) {
    platform::Expected<OpenedImport, std::string> opened = openImport(file, disk);
    if (!opened) {
        out << opened.error() << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    const OpenedImport& files = *opened;
    Planned planned = planImport(files.input, options, platform::utcOffsetsAt);
    if (!planned) {
        out << planned.error().message << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    const Plan& plan = *planned;
    if (!options.output) {
        // A default name is often the user's own recording of that name: only -o replaces it.
        for (const Output& output : plan) {
            const std::string& path = output.planned.path;
            platform::Opened there = disk.openInput(path);
            // Only a failure that says the file is missing lets the import go on. A file that is
            // there but cannot be opened, for want of permission say, counts as existing too.
            if (there.source || !there.failure.isMissingFile()) {
                std::string single = path;
                // -o takes one name, not that of a part: for rec.part1.wav the text is cut at the
                // last ".part" and the line suggests rec.wav.
                if (plan.size() > 1) {
                    std::size_t part = single.rfind(".part");
                    single = single.substr(0, part) + ".wav";
                }
                out << path << " exists; give -o " << single << " to replace it" << std::endl;
                return EXIT_NOT_WRITTEN;
            }
        }
    }
    // A SigMF pair has two sources, its data and its metadata; a read failure in either is
    // reported under the FILE the user typed.
    std::vector<std::string> paths(files.sources.size(), file);
    // The conditional makes a temporary, either a copy of the metadata's checksum or an empty
    // optional, and binding it to a const reference keeps it alive to the end of the function.
    const std::optional<std::string>& sha512 =
        files.input.sigmf ? files.input.sigmf->sha512 : std::optional<std::string>{};
    if (verify && sha512) {
        // The samples go through the check, which holds back every output until it matches.
        std::vector<platform::Source*> sources;
        for (const auto& source : files.sources) {
            sources.push_back(source.get());
        }
        // The check covers the samples' own range, which in an archive starts at an offset, and
        // not the whole file. It takes the place of source 0, which holds the samples. `sources`
        // has a bare pointer to it, so it must outlive the call to execute().
        CheckedSource checked(*files.sources.front(), files.input.dataOffset,
                              files.input.dataLength, *sha512);
        sources.front() = &checked;
        return execute(plan, sources, paths, disk, out, showProgress) ? EXIT_WRITTEN
                                                                      : EXIT_NOT_WRITTEN;
    }
    return execute(plan, files.sources, paths, disk, out, showProgress) ? EXIT_WRITTEN
                                                                        : EXIT_NOT_WRITTEN;
}

// A signed decimal: "-3.5", "12".
std::optional<double> signedDecimal(std::string_view text) {
    bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    std::optional<Decimal> value = parseDecimal(text);
    if (!value) {
        return std::nullopt;
    }
    // For "-3.5" the sign is already off, and "3.5" has 35 units and 1 digit after the point: 35 /
    // 10 = 3.5, then negated.
    double number = static_cast<double>(value->units) / std::pow(10.0, value->digits);
    return negative ? -number : number;
}

// "-23.4 dB", or "+6.0 dB" with its sign.
std::string decibels(double db, bool signed_) {
    char text[32];
    // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as "-0.0 dB".
    std::snprintf(text, sizeof text, signed_ ? "%+.1f dB" : "%.1f dB", db + 0.0);
    return text;
}

// A level on the 16-bit scale as the line gives it: "-23.4 dBFS", "-inf dBFS" for silence.
std::string dbfs(double level) {
    // The logarithm of 0 is minus infinity and that of a negative number is none at all, so both
    // are answered before it is taken.
    if (level <= 0) {
        return "-inf dBFS";
    }
    // 32768 is full scale and gives 0.0 dBFS; half of it, 16384, gives 20 × log10(0.5), shown as
    // "-6.0 dBFS".
    return decibels(20 * std::log10(level / 32768), false) + "FS";
}

// The gain that puts a channel's peak at -1 dBFS, at most +60 dB (silence gets the most).
double autoGain(double peak) {
    const double most = 1000;  // +60 dB
    const double target = 32768 * std::pow(10.0, -1.0 / 20);
    // The target is about 29205, so a peak of 2920.5 gets a gain of about 10. Peaks below about
    // 29.2 would need more than 1000 and are held there; a peak of 0 is kept out of the division.
    return peak > 0 ? std::min(most, target / peak) : most;
}

// Writes all the channels side by side from one reading of the file, with one reading more
// beforehand when the gain is automatic. `open` owns the file that both Extraction objects read,
// so it has to outlast them.
int runExtract(const std::string& file, const ExtractOptions& options, unsigned threads,
               platform::Disk& disk, std::ostream& out, bool showProgress) {
    std::optional<OpenInputs> open = openAll({file}, disk, out);
    if (!open) {
        return EXIT_NOT_WRITTEN;
    }
    const Input& input = open->inputs.front();
    platform::Expected<ExtractPlan, Refusal> planned = planExtract(input, options);
    if (!planned) {
        out << planned.error().message << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    ExtractPlan& plan = *planned;
    // Compares each name with those before it, as two outputs of one name would be written to the
    // same path. The names are known only from the plan, so this wrong command line is found after
    // the input was opened.
    for (std::size_t k = 0; k < plan.outputs.size(); ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            if (plan.outputs[j].planned.path == plan.outputs[k].planned.path) {
                return wrongCommand(out,
                                    "two channels would both be " + plan.outputs[k].planned.path);
            }
        }
    }
    if (plan.gainAuto) {
        // A first pass finds each channel's peak; the second puts it at -1 dBFS.
        Extraction measuring(*open->sources.front(), input.recording, plan, threads);
        // The levels are asked for only after the whole range has been run through; a read failure
        // here ends the edit before an output is begun.
        if (platform::Status measured = measuring.runThrough(); !measured) {
            out << file << ": cannot be read: " << platform::reasonOf(measured.error())
                << std::endl;
            return EXIT_NOT_WRITTEN;
        }
        for (std::size_t k = 0; k < plan.gains.size(); ++k) {
            plan.gains[k] = autoGain(measuring.level(k).peak);
        }
    }
    // Built after the loop above, so that the gains it is given are the final ones.
    Extraction extraction(*open->sources.front(), input.recording, plan, threads);
    // Source 0 is the file itself and channel k is source k + 1, so the channels begin at index 1
    // in this list.
    std::vector<platform::Source*> sources = {open->sources.front().get()};
    std::vector<wav::PlannedOutput> outputs;
    for (std::size_t k = 0; k < plan.outputs.size(); ++k) {
        sources.push_back(&extraction.channel(k));
        outputs.push_back(plan.outputs[k].planned);
    }
    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    std::vector<wav::Written> written;
    {
        // The channels advance together, so there is one progress line, under the first output's
        // name.
        platform::ProgressLine progress(out, outputs.front().path + ":", showProgress);
        written = wav::writeTogether(
            outputs, sources, disk, buffer,
            [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
    }
    bool all = true;
    // As long as `sources`, so that an index to any channel finds a name. It is FILE each time,
    // because a channel's samples come from there.
    std::vector<std::string> paths(sources.size(), file);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        // One failed channel does not silence the rest: the others still get their lines, and the
        // status tells that something is missing.
        if (written[k].outcome != wav::WriteOutcome::written) {
            out << failureFor(outputs[k], written[k], paths) << std::endl;
            all = false;
            continue;
        }
        out << lineFor(plan.outputs[k]);
        if (plan.gainAuto) {
            // The gain is kept as a factor and shown in decibels: 1000 reads "+60.0 dB".
            out << ", gain " << decibels(20 * std::log10(plan.gains[k]), true);
        }
        // Level and clipped count are read after writeTogether() has returned, when this channel
        // has been written to its end.
        Extraction::Level level = extraction.level(k);
        out << ", peak " << dbfs(level.peak) << ", RMS " << dbfs(level.rms);
        if (std::uint64_t clipped = extraction.clipped(k)) {
            out << ", " << wav::samplesClipped(clipped);
        }
        out << plan.outputs[k].remarks << std::endl;
    }
    return all ? EXIT_WRITTEN : EXIT_NOT_WRITTEN;
}

// Turns the option texts into ExtractOptions. Nothing is opened before the last of them has been
// read, so a mistake found here costs no reading of a large recording.
int extractCommand(Command& command, platform::Disk& disk, std::ostream& out, bool showProgress) {
    ExtractOptions options;
    if (command.channels.empty()) {
        return wrongCommand(out, "extract needs --centre FREQ or --offset HZ");
    }
    for (const auto& [option, value] : command.channels) {
        ExtractChannel channel;
        if (option == "--centre") {
            // The assignment is the test: hertzIn() gives an empty optional for a bad value, and
            // that is refused on the spot.
            if (!(channel.centre = hertzIn(value, MAX_FREQUENCY))) {
                return wrongCommand(out, "not a frequency of 1 to 4294967295 Hz: " + value);
            }
        } else {
            std::optional<std::int64_t> offset = interop::parseHertz(value, true);
            // Only picks the better message for a value already refused. One like 12.5, with a
            // point and otherwise just the characters of a number and its unit, is told to be
            // whole hertz; x.5 gets the general line below.
            if (!offset && value.find('.') != std::string::npos &&
                value.find_first_not_of("+-0123456789.kMGHz") == std::string::npos) {
                return wrongCommand(out, "an offset must be whole hertz: " + value);
            }
            // The limit holds on both sides of zero, as a channel may lie below the recording's
            // centre.
            if (!offset || *offset < -static_cast<std::int64_t>(MAX_FREQUENCY) ||
                *offset > static_cast<std::int64_t>(MAX_FREQUENCY)) {
                return wrongCommand(out, "not an offset in hertz: " + value);
            }
            channel.offset = *offset;
        }
        options.channels.push_back(channel);
    }
    // With a single channel -o is its name; with more, one name cannot serve, and each takes a
    // default name from the plan.
    if (command.output && options.channels.size() > 1) {
        return wrongCommand(out, "-o names one output, and there are " +
                                     std::to_string(options.channels.size()) + " channels");
    }
    options.output = command.output;
    if (!command.width) {
        return wrongCommand(out, "extract needs --width HZ");
    }
    std::optional<std::int64_t> width = interop::parseHertz(*command.width);
    if (!width || *width > static_cast<std::int64_t>(MAX_FREQUENCY)) {
        return wrongCommand(out, "not a width in hertz: " + *command.width);
    }
    options.width = static_cast<std::uint32_t>(*width);
    // Without --rate the option stays empty, which leaves the choice of rate to the plan.
    if (command.rate && !(options.rate = hertzIn(*command.rate, wav::MAX_SAMPLE_RATE_HZ))) {
        return wrongCommand(out, "not a rate of 1 to 1073741823 Hz: " + *command.rate);
    }
    // The word is looked for first, since it is not a number and signedDecimal() is meant for
    // numbers.
    if (command.gain && *command.gain == "auto") {
        options.gainAuto = true;
    } else if (command.gain) {
        std::optional<double> gain = signedDecimal(*command.gain);
        if (!gain) {
            return wrongCommand(out, "not a gain in dB: " + *command.gain);
        }
        // Full scale times the gain rounds to 0: nothing of any channel would be left.
        if (32768 * std::pow(10.0, *gain / 20) < 0.5) {
            // The limit lies at about -96.3 dB: -96 turns 32768 into 0.52 and passes, -97 turns it
            // into 0.46 and is refused.
            return wrongCommand(out, "a gain of " + *command.gain + " dB leaves every sample 0");
        }
        options.gainDb = *gain;
    }
    // Parsed only when given; otherwise options.from, and options.to below, keep their defaults
    // for the plan.
    if (command.fromOption) {
        std::optional<CutPoint> from = parseFrom(*command.fromOption);
        if (!from) {
            return wrongCommand(out, "not a time to extract from: " + *command.fromOption);
        }
        options.from = *from;
    }
    if (command.toOption) {
        std::optional<CutPoint> to = parseTo(*command.toOption);
        if (!to) {
            return wrongCommand(out, "not a time to extract to: " + *command.toOption);
        }
        options.to = *to;
    }
    // hardware_concurrency() may answer 0 when it cannot tell, and at least one thread is needed.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    unsigned threads = cores;
    if (command.threads) {
        std::optional<Decimal> count = parseDecimal(*command.threads);
        // A count with digits after the point is refused as well as 0: 2.5 is read as 25 units
        // with 1 digit.
        if (!count || count->digits != 0 || count->units == 0) {
            return wrongCommand(out, "not a number of threads: " + *command.threads);
        }
        // The smaller is taken in 64 bits before narrowing, so 4294967297 comes out as the number
        // of cores and not as 1.
        threads = static_cast<unsigned>(std::min<std::uint64_t>(count->units, cores));
    }
    return runExtract(command.operands.front(), options, threads, disk, out, showProgress);
}

// Serves cut, join, split and plain, which differ only in how they plan. It relies on runEdit()
// having checked the command: `from`, `to` and join's `output` are used without a test.
int runPlanned(const Command& command, const std::vector<std::string>& files, platform::Disk& disk,
               std::ostream& out, bool showProgress) {
    std::optional<OpenInputs> open = openAll(files, disk, out);
    if (!open) {
        return EXIT_NOT_WRITTEN;
    }
    const Input& first = open->inputs.front();
    Planned planned = Plan{};
    if (command.verb == "cut") {
        planned = planCut(first, *command.from, *command.to,
                          command.output.value_or(platform::besidePath(first.path, ".cut.wav")));
    } else if (command.verb == "join") {
        planned = planJoin(open->inputs, *command.output);
    } else if (command.verb == "split") {
        // runEdit() has seen to it that exactly one of size and every is set in command.split.
        planned = planSplit(first, command.split);
    } else {
        // plain is what remains of the four verbs. Its --size lands in the same field as split's,
        // and without it parts are limited to RIFF_LIMIT.
        planned = planPlain(first, command.split.size.value_or(RIFF_LIMIT));
    }
    if (!planned) {
        out << planned.error().message << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    return execute(*planned, open->sources, pathsOf(*open), disk, out, showProgress)
               ? EXIT_WRITTEN
               : EXIT_NOT_WRITTEN;
}

// Each file on its own: one that needs no mend says so, one that cannot be mended does not stop
// the others.
int runMend(const std::vector<std::string>& files, platform::Disk& disk, std::ostream& out,
            bool showProgress) {
    bool allWritten = true;
    for (const std::string& file : files) {
        std::optional<OpenInputs> open = openAll({file}, disk, out);
        if (!open) {
            allWritten = false;
            continue;
        }
        const wav::Recording& recording = open->inputs.front().recording;
        // A file with nothing to mend does not count as a failure: the status stays as the other
        // files leave it.
        if (!wav::needsMending(recording.report)) {
            out << file << ": not needed" << std::endl;
            continue;
        }
        std::uint64_t cutBytes = 0;
        Output output{
            wav::planMend(recording, 0, platform::besidePath(file, ".mended.wav"), cutBytes), ""};
        // planMend() has set cutBytes through its reference by now; the note is added only if
        // bytes are left out.
        if (cutBytes > 0) {
            output.note = ", " + wav::bytesLeftOut(cutBytes);
        }
        // execute() stands on the left of && on purpose: the other way round, after one failure
        // the files that follow would no longer be written.
        allWritten =
            execute({output}, open->sources, pathsOf(*open), disk, out, showProgress) && allWritten;
    }
    return allWritten ? EXIT_WRITTEN : EXIT_NOT_WRITTEN;
}

}  // namespace

// arguments[0] is the verb, without a program name before it. The steps build on each other: the
// verb, then the options it takes, the number of operands, their values, and last the function
// that does the work.
int runEdit(const std::vector<std::string>& arguments, std::ostream& out, platform::Disk& disk,
            bool showProgress) {
    if (arguments.empty()) {
        return wrongCommand(out, "a verb is needed");
    }
    // --help and --version are looked for before the verb is checked, as they stand in its place.
    if (arguments[0] == "--help") {
        out << USAGE << "\n" << HELP << std::endl;
        return EXIT_WRITTEN;
    }
    if (arguments[0] == "--version") {
        out << "capwav-edit " << CAPWAV_VERSION << std::endl;
        return EXIT_WRITTEN;
    }
    Command command;
    command.verb = arguments[0];
    // Checked before the options are read, because takes() judges an option by its verb.
    if (command.verb != "cut" && command.verb != "join" && command.verb != "split" &&
        command.verb != "plain" && command.verb != "mend" && command.verb != "import" &&
        command.verb != "extract") {
        return wrongCommand(out, "unknown verb " + command.verb);
    }
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is an operand, and so is whatever follows "--", which lets a file called
        // -x.wav be named.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            command.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Help is given for --help among the options too, even if the command would be refused
        // further on.
        if (argument == "--help") {
            out << USAGE << "\n" << HELP << std::endl;
            return EXIT_WRITTEN;
        }
        // It has no value, so it is dealt with before the slots. For another verb it goes on,
        // finds no slot and is refused there.
        if (argument == "--no-verify" && command.verb == "import") {
            command.noVerify = true;
            continue;
        }
        if ((argument == "--centre" || argument == "--offset") && takes(command.verb, argument)) {
            if (i + 1 == arguments.size()) {
                return wrongCommand(out, argument + " needs a value");
            }
            // Stepping i takes the next argument as it stands, so in "--offset -250000" the value
            // is not mistaken for an option.
            command.channels.emplace_back(argument, arguments[++i]);
            continue;
        }
        // Points to the field where the option's text belongs, or to none for an unknown option. A
        // new option with a value needs a line here and one in takes().
        std::optional<std::string>* slot = argument == "-o"             ? &command.output
                                           : argument == "--width"      ? &command.width
                                           : argument == "--gain"       ? &command.gain
                                           : argument == "--from"       ? &command.fromOption
                                           : argument == "--to"         ? &command.toOption
                                           : argument == "--threads"    ? &command.threads
                                           : argument == "--size"       ? &command.size
                                           : argument == "--every"      ? &command.every
                                           : argument == "--freq"       ? &command.frequency
                                           : argument == "--rate"       ? &command.rate
                                           : argument == "--start"      ? &command.start
                                           : argument == "--utc-offset" ? &command.utcOffset
                                           : argument == "--type"       ? &command.type
                                                                        : nullptr;
        // No slot means the option is unknown; takes() refuses one that is known but belongs to
        // another verb. Both get the same message.
        if (!slot || !takes(command.verb, argument)) {
            return wrongCommand(out, command.verb + " takes no option " + argument);
        }
        if (slot->has_value()) {
            return wrongCommand(out, argument + " is given twice");
        }
        if (i + 1 == arguments.size()) {
            return wrongCommand(out, argument + " needs a value");
        }
        *slot = arguments[++i];
    }
    const std::vector<std::string>& operands = command.operands;
    // cut takes exactly 3 operands; split, plain, import and extract exactly 1; join 2 or more and
    // mend 1 or more.
    std::size_t least = command.verb == "cut" ? 3 : command.verb == "join" ? 2 : 1;
    std::size_t most = command.verb == "cut" ? 3
                       : (command.verb == "split" || command.verb == "plain" ||
                          command.verb == "import" || command.verb == "extract")
                           ? 1
                           : SIZE_MAX;
    if (operands.size() < least) {
        return wrongCommand(out, command.verb + " needs " +
                                     (command.verb == "cut"    ? "FILE FROM TO"
                                      : command.verb == "join" ? "two files or more"
                                                               : "a file"));
    }
    // operands[most] is the first one too many. With SIZE_MAX as the limit this test cannot hold,
    // so the index stays within the list.
    if (operands.size() > most) {
        return wrongCommand(out, "too many operands for " + command.verb + ": " + operands[most]);
    }
    // Read now, so that a mistyped time is a wrong command line and is told before a file is
    // opened.
    if (command.verb == "cut") {
        if (!(command.from = parseFrom(operands[1]))) {
            return wrongCommand(out, "not a time to cut from: " + operands[1]);
        }
        if (!(command.to = parseTo(operands[2]))) {
            return wrongCommand(out, "not a time to cut to: " + operands[2]);
        }
    }
    if (command.verb == "join" && !command.output) {
        return wrongCommand(out, "join needs -o OUT");
    }
    // Equal means that neither was given or that both were, and either way the limit of a part is
    // not settled.
    if (command.verb == "split" && command.size.has_value() == command.every.has_value()) {
        return wrongCommand(out, "split needs one of --size SIZE and --every SECONDS");
    }
    // Stands for split and plain alike; takes() has refused --size for other verbs.
    if (command.size && !(command.split.size = parseSize(*command.size))) {
        return wrongCommand(out, "not a size: " + *command.size);
    }
    if (command.every && !(command.split.every = parseDecimal(*command.every))) {
        return wrongCommand(out, "not a number of seconds: " + *command.every);
    }
    if (command.verb == "mend") {
        return runMend(operands, disk, out, showProgress);
    }
    if (command.verb == "extract") {
        return extractCommand(command, disk, out, showProgress);
    }
    if (command.verb == "import") {
        // A reference, so the values are filled into the command itself. An option not given stays
        // empty, for planImport() to settle from what else it knows.
        ImportOptions& import = command.import;
        import.output = command.output;
        if (command.frequency && !(import.frequency = hertzIn(*command.frequency, MAX_FREQUENCY))) {
            return wrongCommand(out,
                                "not a frequency of 1 to 4294967295 Hz: " + *command.frequency);
        }
        if (command.rate && !(import.rate = hertzIn(*command.rate, wav::MAX_SAMPLE_RATE_HZ))) {
            return wrongCommand(out, "not a rate of 1 to 1073741823 Hz: " + *command.rate);
        }
        if (command.start && !(import.start = wav::parseIsoTime(*command.start))) {
            return wrongCommand(
                out, "not a time (YYYY-MM-DDTHH:MM:SS[.f]Z, or +HH:MM for Z): " + *command.start);
        }
        if (command.utcOffset && !(import.utcOffset = wav::parseUtcOffset(*command.utcOffset))) {
            return wrongCommand(out,
                                "not an offset from UTC (+HH:MM or -HH:MM): " + *command.utcOffset);
        }
        if (command.type && !(import.type = typeNamed(*command.type))) {
            return wrongCommand(out, "not a type of I/Q samples: " + *command.type);
        }
        return runImport(operands.front(), import, !command.noVerify, disk, out, showProgress);
    }
    // Only join has files in all its operands. For cut the second and third are times, and must
    // not be opened as files.
    std::vector<std::string> files =
        command.verb == "join" ? operands : std::vector<std::string>{operands.front()};
    return runPlanned(command, files, disk, out, showProgress);
}

}  // namespace edit
