// capwav-edit extract: the channels and options read, the plan made, a first pass for --gain auto,
// then the channels filtered and written side by side, each line with the channel's level.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <thread>

#include "edit/extraction.h"
#include "edit/option_values.h"
#include "edit/report.h"
#include "edit/run_edit.h"
#include "edit/verbs.h"
#include "platform/progress_line.h"
#include "wav/payload_copy.h"
#include "wav/wording.h"

namespace edit {
namespace {

// "-23.4 dB", or "+6.0 dB" with its sign.
std::string decibels(double db, bool withSign) {
    char text[32];
    // Adding 0.0 turns a negative zero into a plain one, so it prints as "0.0 dB" or "+0.0 dB",
    // not with a minus. The size given to snprintf keeps the text inside the buffer.
    std::snprintf(text, sizeof text, withSign ? "%+.1f dB" : "%.1f dB", db + 0.0);
    return text;
}

// A level on the 16-bit scale as the line gives it: "-23.4 dBFS", "-inf dBFS" for silence.
std::string dbfs(double level) {
    // The logarithm has no finite value at zero and none at all below it, so silence gets a fixed
    // text.
    if (level <= 0) {
        return "-inf dBFS";
    }
    // 32768 counts as 0 dBFS. A level of 16384 is half of that, 20 * log10(0.5) = -6.02, and reads
    // "-6.0 dBFS"; the "dB" comes from decibels.
    return decibels(20 * std::log10(level / 32768), false) + "FS";
}

// The gain that puts a channel's peak at -1 dBFS, at most +60 dB (silence gets the most).
double autoGain(double peak) {
    const double most = 1000;  // +60 dB
    // -1 dB as a factor is about 0.891, which makes the target about 29204.5 on the 16-bit scale.
    const double target = 32768 * std::pow(10.0, -1.0 / 20);
    // A peak of 16384 gives a gain of about 1.78, or +5.0 dB. A peak of 10 would ask for about
    // 2920 and is held to 1000. Zero is tested first, so there is no division by it.
    return peak > 0 ? std::min(most, target / peak) : most;
}

// What the command line gives: the options go to planExtract, while the thread count goes only to
// the Extraction objects.
struct ExtractRequest {
    ExtractOptions options;
    unsigned threads = 1;
};

// Checks the options one after another and returns the message of the first that does not fit, so
// runExtract goes on only with a complete request. No file is opened here.
platform::Expected<ExtractRequest, std::string> extractRequest(const Command& command) {
    ExtractRequest request;
    ExtractOptions& options = request.options;
    // Walks every option given, not just one value per name, because --centre and --offset may be
    // repeated and mixed. One --centre and two --offset make three channels, kept in command-line
    // order.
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
    // With a single channel -o is fine; with more, they would all claim the same name.
    if (options.output && options.channels.size() > 1) {
        return platform::unexpected("-o names one output, and there are " +
                                    std::to_string(options.channels.size()) + " channels");
    }
    // Without --width, only the whole band at the recording's own rate, which the plan checks.
    std::optional<std::string> width = command.value("--width");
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
    // Tests the inner optional, which is filled only when Doppler options were given, so it has to
    // come after dopplerGiven.
    if (options.doppler && options.dc) {
        return platform::unexpected(std::string("--dc does not yet go with --doppler"));
    }
    if (std::optional<std::string> text = command.value("--gain")) {
        OptionValue<Gain> gain = gainValue(*text);
        if (!gain) {
            return platform::unexpected(gain.error());
        }
        // Both members are set together; without --gain the defaults of ExtractOptions stand.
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

}  // namespace

// Index k ties the stages together: plan.outputs[k], plan.gains[k], channel k of the Extraction
// and written[k] all belong to the same channel. All checks, and the measuring pass for an
// automatic gain, are done before the first output is written.
int runExtract(const Command& command, Run& run) {
    platform::Expected<ExtractRequest, std::string> request = extractRequest(command);
    if (!request) {
        return wrongCommand(run.out, request.error());
    }
    const std::string& file = command.operands.front();
    std::optional<OpenInputs> open = openAll({file}, run.disk, run.out);
    if (!open) {
        return EXIT_NOT_WRITTEN;
    }
    if (!readDopplerFile(request->options.doppler, run.disk, run.out)) {
        return EXIT_NOT_WRITTEN;
    }
    const Input& input = open->inputs.front();
    platform::Expected<ExtractPlan, Refusal> planned = planExtract(input, request->options);
    if (!planned) {
        run.out << planned.error().message << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    // Not const, unlike the plan in runDemod, because the measuring pass fills in the gains.
    ExtractPlan& plan = *planned;
    // Compares each path with those before it, so three outputs take three comparisons. Two
    // channels writing to one path would spoil each other, and since the channels given cause it,
    // it is reported as a wrong command.
    for (std::size_t k = 0; k < plan.outputs.size(); ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            if (plan.outputs[j].planned.path == plan.outputs[k].planned.path) {
                return wrongCommand(run.out,
                                    "two channels would both be " + plan.outputs[k].planned.path);
            }
        }
    }
    if (!request->options.output && !command.has("--replace")) {
        std::vector<std::string> paths;
        for (const Output& output : plan.outputs) {
            paths.push_back(output.planned.path);
        }
        // The advice has to be a command that works: one output can be named with -o, but several
        // cannot, so they are pointed to --replace.
        std::string how = paths.size() == 1 ? "-o " + paths.front() : "--replace";
        if (std::optional<std::string> taken = defaultNamesTaken(paths, how, run.disk)) {
            run.out << *taken << std::endl;
            return EXIT_NOT_WRITTEN;
        }
    }
    platform::Source& recording = *open->sources.front();
    if (plan.gainAuto) {
        // A first pass finds each channel's peak; the second puts it at -1 dBFS.
        Extraction measuring(recording, input.recording, plan, request->threads);
        // Runs the whole extraction without an output, only to learn the levels. A read failure
        // ends here, before any output is begun.
        if (platform::Status measured = measuring.runThrough(); !measured) {
            run.out << file << ": cannot be read: " << platform::reasonOf(measured.error())
                    << std::endl;
            return EXIT_NOT_WRITTEN;
        }
        for (std::size_t k = 0; k < plan.gains.size(); ++k) {
            // Every value it will write below full scale, the ends' too.
            plan.gains[k] = autoGain(measuring.level(k).written);
        }
    }
    // Made only now, so that it is given the plan with its final gains. It is separate from the
    // measuring one, and its levels and clip counts are those reported below.
    Extraction extraction(recording, input.recording, plan, request->threads);
    // The recording is source 0 and channel k is source k + 1. The pointers lead into extraction,
    // which therefore has to outlive the write.
    std::vector<platform::Source*> sources = {&recording};
    std::vector<wav::PlannedOutput> outputs;
    for (std::size_t k = 0; k < plan.outputs.size(); ++k) {
        sources.push_back(&extraction.channel(k));
        outputs.push_back(plan.outputs[k].planned);
    }
    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    std::vector<wav::Written> written;
    {
        // One progress line serves the joint write of all the outputs, under the first one's path.
        platform::ProgressLine progress(run.out, outputs.front().path + ":", run.showProgress);
        written = wav::writeTogether(
            outputs, sources, run.disk, buffer,
            [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
    }
    bool all = true;
    // One name for each source, all the same file: three channels make four entries.
    std::vector<std::string> paths(sources.size(), file);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (written[k].outcome != wav::WriteOutcome::written) {
            run.out << failureFor(outputs[k], written[k], paths) << std::endl;
            // A failed channel does not hide the others. If one of three fails, the other two
            // still get their lines, and the exit status is EXIT_NOT_WRITTEN.
            all = false;
            continue;
        }
        run.out << lineFor(plan.outputs[k]);
        if (plan.gainAuto) {
            // The plan keeps the gain as a factor, turned back into dB here: the cap of 1000 shows
            // as "+60.0 dB".
            run.out << ", gain " << decibels(20 * std::log10(plan.gains[k]), true);
        }
        // Read after the write, when the channel has been through the filter. The line shows peak
        // and RMS, while the automatic gain was worked out from the separate member written.
        Extraction::Level level = extraction.level(k);
        run.out << ", peak " << dbfs(level.peak) << ", RMS " << dbfs(level.rms);
        // A count of zero is false, so a channel without clipping gets no mention of it.
        if (std::uint64_t clipped = extraction.clipped(k)) {
            run.out << ", " << wav::samplesClipped(clipped);
        }
        run.out << plan.outputs[k].remarks << std::endl;
    }
    return all ? EXIT_WRITTEN : EXIT_NOT_WRITTEN;
}

}  // namespace edit
