// capwav-edit demod: the options read, the plan made, the channel demodulated and written as an
// audio file with the recording's times.
#include <algorithm>
#include <ostream>

#include "edit/demodulation.h"
#include "edit/option_values.h"
#include "edit/report.h"
#include "edit/run_edit.h"
#include "edit/verbs.h"
#include "interop/units.h"
#include "platform/progress_line.h"
#include "wav/executor.h"
#include "wav/payload_copy.h"
#include "wav/wording.h"

namespace edit {
namespace {

// Turns one demod command into one audio file. demodRequest checks the whole command line and
// fills a DemodRequest before any file is opened, so a malformed command ends in wrongCommand with
// nothing touched. runDemod then opens the recording, reads the Doppler file, has planDemod make
// the plan from the options, and passes the recording and the Demodulation built on it to the
// writer as its sources. The thread count stays outside the options because the plan does not take
// it; only the Demodulation does. Failures after the command line is accepted give
// EXIT_NOT_WRITTEN.
struct DemodRequest {
    DemodOptions options;
    unsigned threads = 1;
};

platform::Expected<DemodRequest, std::string> demodRequest(const Command& command) {
    DemodRequest request;
    DemodOptions& options = request.options;
    std::optional<std::string> centre = command.value("--centre");
    std::optional<std::string> offset = command.value("--offset");
    // Equal when both are given and when neither is, so one test refuses both cases. Past it
    // exactly one holds a value, which is why the else branch below reads offset without testing
    // it.
    if (centre.has_value() == offset.has_value()) {
        return platform::unexpected(
            std::string("demod needs one channel: --centre FREQ or --offset HZ"));
    }
    if (centre) {
        OptionValue<std::uint32_t> hertz = frequencyValue(*centre);
        if (!hertz) {
            return platform::unexpected(hertz.error());
        }
        // A centre is stored with offset 0, an offset with no frequency, so the empty first member
        // tells the two forms apart.
        options.channel = {*hertz, 0};
    } else {
        OptionValue<std::int64_t> hertz = offsetValue(*offset);
        if (!hertz) {
            return platform::unexpected(hertz.error());
        }
        options.channel = {std::nullopt, *hertz};
    }
    std::optional<std::string> mode = command.value("--mode");
    if (!mode) {
        return platform::unexpected(std::string("demod needs --mode fm, wfm, am, usb or lsb"));
    }
    std::optional<DemodMode> named = modeNamed(*mode);
    if (!named) {
        return platform::unexpected("not a mode: " + *mode + " (fm, wfm, am, usb or lsb)");
    }
    options.mode = *named;
    // Has to follow the setting of options.mode, which isFm reads. With --mode am, a --deviation
    // is refused by name instead of being silently ignored.
    for (const char* fmOnly : {"--deviation", "--deemphasis"}) {
        if (command.has(fmOnly) && !isFm(options.mode)) {
            return platform::unexpected(std::string(fmOnly) + " is for fm and wfm, not " +
                                        std::string(nameOf(options.mode)));
        }
    }
    OptionReader read(command);
    // The calls chain on the reader, and a bad value does not stop the chain; the one wrong()
    // afterwards asks about all four options.
    read("--width", widthValue, options.width)("--rate", rateValue, options.rate)(
        "--deviation", deviationValue, options.deviation)("--deemphasis", deemphasisValue,
                                                          options.deemphasisUs);
    if (read.wrong()) {
        return platform::unexpected(*read.wrong());
    }
    if (std::optional<std::string> text = command.value("--gain")) {
        OptionValue<Gain> gain = gainValue(*text);
        if (!gain) {
            return platform::unexpected(gain.error());
        }
        // gainValue also accepts an automatic gain, which extract uses; here only a fixed number
        // of dB can be carried on.
        if (gain->automatic) {
            return platform::unexpected(std::string("demod takes --gain in dB"));
        }
        options.gainDb = gain->db;
    }
    if (auto span = spanValues(command, "demodulate", options.from, options.to); !span) {
        return platform::unexpected(span.error());
    }
    options.output = command.value("-o");
    // Two layers: the outer one fails on bad Doppler options, the inner one is empty when no
    // Doppler correction was asked for.
    OptionValue<std::optional<DopplerOptions>> doppler = dopplerGiven(command);
    if (!doppler) {
        return platform::unexpected(doppler.error());
    }
    options.doppler = *doppler;
    OptionValue<unsigned> threads = threadsGiven(command);
    if (!threads) {
        return platform::unexpected(threads.error());
    }
    request.threads = *threads;
    return request;
}

}  // namespace

int runDemod(const Command& command, Run& run) {
    platform::Expected<DemodRequest, std::string> request = demodRequest(command);
    if (!request) {
        return wrongCommand(run.out, request.error());
    }
    // The caller must have made sure of at least one operand, since front() needs a non-empty
    // list.
    const std::string& file = command.operands.front();
    std::optional<OpenInputs> open = openAll({file}, run.disk, run.out);
    if (!open) {
        return EXIT_NOT_WRITTEN;
    }
    // Comes before planDemod because the plan is made from these same options.
    if (!readDopplerFile(request->options.doppler, run.disk, run.out)) {
        return EXIT_NOT_WRITTEN;
    }
    const Input& input = open->inputs.front();
    platform::Expected<DemodPlan, Refusal> planned = planDemod(input, request->options);
    if (!planned) {
        run.out << planned.error().message << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    const DemodPlan& plan = *planned;
    // Only a name the plan chose is checked for being taken; a name given with -o passes this step
    // by. The message offers that same path as an -o option.
    if (!request->options.output) {
        const std::string& path = plan.output.planned.path;
        if (std::optional<std::string> taken = defaultNamesTaken({path}, "-o " + path, run.disk)) {
            run.out << *taken << std::endl;
            return EXIT_NOT_WRITTEN;
        }
    }
    platform::Source& recording = *open->sources.front();
    Demodulation audio(recording, input.recording, plan, request->threads);
    // The order matters: index 0 is the recording, index 1 the demodulated audio. Both go back to
    // the one input, so failureFor below gets its name twice.
    platform::Source* sources[] = {&recording, &audio};
    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    // Declared outside the block so that the result outlives the progress line, which is destroyed
    // before anything else is printed to the same stream.
    wav::Written written;
    {
        platform::ProgressLine progress(run.out, plan.output.planned.path + ":", run.showProgress);
        written = wav::writePlanned(
            plan.output.planned, sources, run.disk, buffer,
            [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
    }
    if (written.outcome != wav::WriteOutcome::written) {
        run.out << failureFor(plan.output.planned, written, {file, file}) << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    run.out << lineFor(plan.output);
    // Asked only after the write, since samples are demodulated as the writer draws on the source.
    // The line is still open here: the count joins it, then the remarks and the line end.
    if (audio.clipped() > 0) {
        run.out << ", " << wav::samplesClipped(audio.clipped());
    }
    run.out << plan.output.remarks << std::endl;
    return EXIT_WRITTEN;
}

}  // namespace edit
