// capwav-edit extract: the channels and options read, the plan made, a first pass for --gain auto,
// then the channels filtered and written side by side, each line with the channel's level.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <thread>

#include "edit/cli/exit_status.h"
#include "edit/cli/option_values.h"
#include "edit/cli/report.h"
#include "edit/cli/verb_rows.h"
#include "edit/cli/verbs.h"
#include "edit/run/extraction.h"
#include "wav/wording.h"

namespace edit {
namespace {

// "-23.4 dB", or "+6.0 dB" with its sign.
std::string decibels(double db, bool withSign) {
    // snprintf never writes past the 32 bytes; a longer text would be cut short, still with its
    // terminating null.
    char text[32];
    // Adding 0.0 turns a negative zero into a positive one, so a gain of exactly nothing prints as
    // "+0.0 dB" and not "-0.0 dB".
    std::snprintf(text, sizeof text, withSign ? "%+.1f dB" : "%.1f dB", db + 0.0);
    return text;
}

// A level on the 16-bit scale as the line gives it: "-23.4 dBFS", "-inf dBFS" for silence.
std::string dbfs(double level) {
    // Caught before the logarithm, which would give minus infinity for 0 and no number at all
    // below it.
    if (level <= 0) {
        return "-inf dBFS";
    }
    // Full scale is 32768, so a level of 16384 is 20 × log10(0.5), printed as "-6.0 dBFS". "FS"
    // joins directly onto the "dB" that decibels ends with.
    return decibels(20 * std::log10(level / 32768), false) + "FS";
}

// The gain that puts a channel's peak at -1 dBFS, at most +60 dB (silence gets the most).
double autoGain(double peak) {
    const double most = 1000;  // +60 dB
    // About 29204.5. A peak of 2920.45 thus gets a gain of 10, and the limit of 1000 takes over
    // for peaks below about 29.2.
    const double target = 32768 * std::pow(10.0, -1.0 / 20);
    // The test for a positive peak also keeps the division from meeting a zero.
    return peak > 0 ? std::min(most, target / peak) : most;
}

// Kept in two parts because planExtract takes only the options, while the thread count goes to
// each Extraction.
struct ExtractRequest {
    ExtractOptions options;
    unsigned threads = 1;
};

// Gives a complete request or the first mistake's message, without opening the recording. Whatever
// needs the recording's own rate or centre is left to planExtract.
platform::Expected<ExtractRequest, std::string> extractRequest(const Command& command) {
    ExtractRequest request;
    ExtractOptions& options = request.options;
    // Walks all the given options rather than asking for one value, since --centre and --offset
    // may be repeated and mixed. Channels are stored in the order met here, and other options are
    // passed over.
    for (const auto& [option, value] : command.given) {
        if (option == "--centre") {
            OptionValue<std::uint32_t> centre = frequencyValue(value);
            if (!centre) {
                return platform::unexpected(centre.error());
            }
            options.channels.push_back({*centre, 0});
        } else if (option == "--offset") {
            OptionValue<std::int64_t> offset = offsetValue(value);
            if (!offset) {
                return platform::unexpected(offset.error());
            }
            options.channels.push_back({std::nullopt, *offset});
        }
    }
    if (options.channels.empty()) {
        return platform::unexpected(std::string("extract needs --centre FREQ or --offset HZ"));
    }
    options.output = command.value("-o");
    if (options.output && options.channels.size() > 1) {
        return platform::unexpected("-o names one output, and there are " +
                                    std::to_string(options.channels.size()) + " channels");
    }
    // Without --width, only the whole band at the recording's own rate, which the plan checks.
    std::optional<std::string> width = command.value("--width");
    // Refused only when both are absent: --rate without --width goes on to the plan.
    if (!width && !command.has("--rate")) {
        return platform::unexpected(std::string("extract needs --width HZ"));
    }
    OptionReader read(command);
    read("--width", widthValue, options.width)("--rate", rateValue, options.rate);
    if (read.wrong()) {
        return platform::unexpected(*read.wrong());
    }
    options.dc = command.has("--dc");
    options.swapIq = command.has("--swap-iq");
    OptionValue<std::optional<DopplerOptions>> doppler = dopplerGiven(command);
    if (!doppler) {
        return platform::unexpected(doppler.error());
    }
    options.doppler = *doppler;
    if (options.doppler && options.dc) {
        return platform::unexpected(std::string("--dc does not yet go with --doppler"));
    }
    if (std::optional<std::string> text = command.value("--gain")) {
        OptionValue<Gain> gain = gainValue(*text);
        if (!gain) {
            return platform::unexpected(gain.error());
        }
        // Both parts are kept. With auto the figure that counts is worked out later, when
        // runExtract overwrites the plan's gains from a measuring pass.
        options.gainDb = gain->db;
        options.gainAuto = gain->automatic;
    }
    if (auto span = spanValues(command, "extract", options.from, options.to); !span) {
        return platform::unexpected(span.error());
    }
    OptionValue<unsigned> threads = threadsGiven(command);
    if (!threads) {
        return platform::unexpected(threads.error());
    }
    request.threads = *threads;
    return request;
}

// Plans every channel, settles all the names, measures if the gain is automatic, and only then
// writes all channels in one call. The checks come first so that a refused name costs no pass over
// the recording. Index k means the same channel in the plan's outputs, its gains, the Extraction
// and the results.
int runExtract(const Command& command, Run& run) {
    platform::Expected<ExtractRequest, std::string> request = extractRequest(command);
    if (!request) {
        return wrongCommand(run.out, request.error(), command.verb);
    }
    const std::string& file = command.operands.front();
    platform::Expected<OpenInputs, std::string> open =
        openRecording(file, run.disk, &request->options.doppler);
    if (!open) {
        return say(run, open.error(), EXIT_NOT_WRITTEN);
    }
    const Input& input = open->inputs.front();
    platform::Expected<ExtractPlan, Refusal> planned = planExtract(input, request->options);
    if (!planned) {
        return say(run, planned.error().message, EXIT_NOT_WRITTEN);
    }
    // Not const, because an automatic gain is written back into the plan before the second
    // Extraction is made from it.
    ExtractPlan& plan = *planned;
    // Compares each pair once, so that no two channels are written to the same path. Giving the
    // same --centre twice can lead here. It is answered as a wrong command, although it can be
    // seen only once the plan has made the names.
    for (std::size_t k = 0; k < plan.outputs.size(); ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            if (plan.outputs[j].planned.path == plan.outputs[k].planned.path) {
                return wrongCommand(run.out,
                                    "two channels would both be " + plan.outputs[k].planned.path,
                                    command.verb);
            }
        }
    }
    // Either -o or --replace skips the check for names already taken.
    if (!request->options.output && !command.has("--replace")) {
        std::vector<std::string> paths;
        for (const Output& output : plan.outputs) {
            paths.push_back(output.planned.path);
        }
        // With several channels -o has been refused already, so --replace is the only way to
        // offer; a single channel can still be named with -o.
        std::string how = paths.size() == 1 ? "-o " + paths.front() : "--replace";
        if (std::optional<std::string> taken = defaultNamesTaken(paths, how, run.disk)) {
            return say(run, *taken, EXIT_NOT_WRITTEN);
        }
    }
    platform::Source& recording = *open->sources.front();
    if (plan.gainAuto) {
        // A first pass finds each channel's peak; the second puts it at -1 dBFS.
        Extraction measuring(recording, input.recording, plan, request->threads);
        // Runs the whole extraction without giving it to a writer. A read failure ends the command
        // here, before any output has been started.
        if (platform::Status measured = measuring.runThrough(); !measured) {
            return say(run, file + ": cannot be read: " + platform::reasonOf(measured.error()),
                       EXIT_NOT_WRITTEN);
        }
        for (std::size_t k = 0; k < plan.gains.size(); ++k) {
            // Every value it will write below full scale, the ends' too.
            plan.gains[k] = autoGain(measuring.level(k).written);
        }
    }
    // Made after the gains are settled, as it is given the plan that holds them. It starts from
    // the recording afresh rather than reusing the measuring pass.
    Extraction extraction(recording, input.recording, plan, request->threads);
    // The recording is source 0, so channel k is source k + 1, while outputs[k] keeps the
    // channel's own index. The pushes below must stay in step with the plan's order.
    std::vector<platform::Source*> sources = {&recording};
    std::vector<wav::PlannedOutput> outputs;
    for (std::size_t k = 0; k < plan.outputs.size(); ++k) {
        sources.push_back(&extraction.channel(k));
        outputs.push_back(plan.outputs[k].planned);
    }
    // One call for all channels, so they are filtered and written side by side. Its results are
    // read below by the same index as outputs.
    std::vector<wav::Written> written = writeShownTogether(outputs, sources, run);
    bool all = true;
    // Sized by the sources, one more than the outputs; each channel comes from the same input
    // file.
    std::vector<std::string> paths(sources.size(), file);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (written[k].outcome != wav::WriteOutcome::written) {
            // say hands back the status it is given, so this sets all to false. Nothing sets it to
            // true again, and the loop goes on so that every other channel still gets its line.
            all = say(run, failureFor(outputs[k], written[k], paths), false);
            continue;
        }
        std::string level;
        if (plan.gainAuto) {
            // The gain is a factor and is shown in dB: 1000 gives ", gain +60.0 dB". autoGain's
            // result is above zero, so the logarithm is finite.
            level += ", gain " + decibels(20 * std::log10(plan.gains[k]), true);
        }
        // Taken from the writing pass, not the measuring one, so the line describes the extraction
        // that made the file.
        Extraction::Level measured = extraction.level(k);
        level += ", peak " + dbfs(measured.peak) + ", RMS " + dbfs(measured.rms);
        say(run, lineOf(plan.outputs[k], {"", level, extraction.clipped(k)}), 0);
    }
    // One failed channel is enough for EXIT_NOT_WRITTEN, even when others were written and
    // reported.
    return all ? EXIT_WRITTEN : EXIT_NOT_WRITTEN;
}

}  // namespace

// The trailing true stands on --centre and --offset, the two options that may be repeated and that
// extractRequest collects in its loop. The operand limits of 1 and 1 are what let runExtract take
// operands.front() unchecked.
const VerbRow& extractVerb() {
    static const VerbRow row = {
        "extract",
        "extract FILE (--centre FREQ | --offset HZ)... --width HZ [--rate RATE] [--dc]\n"
        "                           [--swap-iq] [--gain DB|auto] [--from FROM] [--to TO]\n"
        "                           [--doppler FILE [--site LAT,LON[,ALT]] [--clock-offset S]\n"
        "                           [--satellite NAME]] [--threads N] [-o OUT | --replace]",
        1,
        1,
        "a file",
        {{"--centre", "FREQ", "a channel at FREQ (the recording's centre must be known)", true},
         {"--offset", "HZ", "a channel HZ from the recording's centre, signed", true},
         {"--width", "HZ",
          "the band kept, ±HZ/2 around each channel's centre (needed but for the whole band)"},
         {"--rate", "RATE", "the output's rate, from 1.2 × width to the recording's"},
         {"--dc", "", "the recording's DC offset, the spike at its centre, taken out first"},
         {"--swap-iq", "", "the recording's I and Q exchanged first: its spectrum mirrored"},
         DOPPLER,
         SITE,
         CLOCK_OFFSET,
         SATELLITE,
         {"--gain", "DB", "decibels before the rounding to 16 bits, or auto: the peak at -1 dBFS"},
         FROM,
         TO,
         THREADS,
         {"-o", "OUT", "the output's name, with one channel"},
         REPLACE},
        "  extract a narrow channel at each --centre (or --offset from the recording's centre),\n"
        "         ±width/2 kept, at the lowest rate that divides the recording's and is at least\n"
        "         1.2 × width, or at RATE, any from 1.2 × width to the recording's, into\n"
        "         NAME.FREQHz.wav (NAME.channelK.wav without a centre, or OUT); 0.7 × width and\n"
        "         more from the centre is 100 dB down; --dc takes out the recording's DC offset\n"
        "         (from 50 Hz out nothing changes), --swap-iq mirrors a recording whose I and Q\n"
        "         were swapped, and with --offset 0 --rate R (the recording's) and no --width\n"
        "         they correct the whole band; --gain lifts a quiet channel (auto: its peak to\n"
        "         -1 dBFS), and the line gives its level; --from and --to as for cut;\n"
        "         --threads N (default: every core, at most 32) gives the same bytes for every N\n",
        "capwav-edit extract pass.wav --centre 137.9125M --width 40k",
        runExtract};
    return row;
}

}  // namespace edit
