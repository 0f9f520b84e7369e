// capwav-edit demod: the options read, the plan made, the channel demodulated and written as an
// audio file with the recording's times.
#include <algorithm>
#include <ostream>

#include "edit/cli/exit_status.h"
#include "edit/cli/option_values.h"
#include "edit/cli/report.h"
#include "edit/cli/verb_rows.h"
#include "edit/cli/verbs.h"
#include "edit/run/demodulation.h"
#include "interop/units.h"
#include "wav/executor.h"
#include "wav/wording.h"

namespace edit {
namespace {

// Demodulates one channel of one recording into an audio file. demodRequest turns the command's
// options into a DemodRequest before any file is opened, and runDemod then opens the recording,
// plans the output, checks a default name and writes. The writer is given two sources, the
// recording and the Demodulation that computes audio from it. A mistake in the options ends in
// wrongCommand, and a failure after that in EXIT_NOT_WRITTEN. Only the options reach the plan; the
// thread count goes straight to the Demodulation.
struct DemodRequest {
    DemodOptions options;
    unsigned threads = 1;
};

// Returns a complete request or the message of the first mistake met, so the order of the checks
// decides which of several mistakes is reported.
platform::Expected<DemodRequest, std::string> demodRequest(const Command& command) {
    DemodRequest request;
    DemodOptions& options = request.options;
    std::optional<std::string> centre = command.value("--centre");
    std::optional<std::string> offset = command.value("--offset");
    // Equal means both given or neither, so one test refuses both cases and exactly one of the two
    // is set from here on.
    if (centre.has_value() == offset.has_value()) {
        return platform::unexpected(
            std::string("demod needs one channel: --centre FREQ or --offset HZ"));
    }
    if (centre) {
        OptionValue<std::uint32_t> hertz = frequencyValue(*centre);
        if (!hertz) {
            return platform::unexpected(hertz.error());
        }
        // A channel is an optional frequency and an offset in Hz. --centre 137.62M gives
        // {137620000, 0}; --offset -25000 gives {nullopt, -25000}, so the empty frequency tells
        // the two apart.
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
    // Has to follow the setting of options.mode, which isFm reads. Only the option's presence
    // counts here, so --deviation with am is refused for the mode before its value is looked at.
    for (const char* fmOnly : {"--deviation", "--deemphasis"}) {
        if (command.has(fmOnly) && !isFm(options.mode)) {
            return platform::unexpected(std::string(fmOnly) + " is for fm and wfm, not " +
                                        std::string(nameOf(options.mode)));
        }
    }
    OptionReader read(command);
    // Each call gives back something that can be called again, so four options are read in one
    // chain and wrong() is asked once, after the last.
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
        // gainValue also accepts an automatic gain, which extract uses; runDemod has no measuring
        // pass to work one out, so only a figure in dB is taken.
        if (gain->automatic) {
            return platform::unexpected(std::string("demod takes --gain in dB"));
        }
        options.gainDb = gain->db;
    }
    // spanValues fills from and to in place; what it returns only tells whether that worked.
    if (auto span = spanValues(command, "demodulate", options.from, options.to); !span) {
        return platform::unexpected(span.error());
    }
    options.output = command.value("-o");
    // Two layers: the outer one fails on a wrong option, while an empty inner one means that no
    // Doppler correction was asked for, which is no mistake.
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

int runDemod(const Command& command, Run& run) {
    platform::Expected<DemodRequest, std::string> request = demodRequest(command);
    if (!request) {
        return wrongCommand(run.out, request.error(), command.verb);
    }
    const std::string& file = command.operands.front();
    // The request's Doppler options are passed by address, and planDemod runs after this call, so
    // anything openRecording stores in them reaches the plan.
    platform::Expected<OpenInputs, std::string> open =
        openRecording(file, run.disk, &request->options.doppler);
    if (!open) {
        return say(run, open.error(), EXIT_NOT_WRITTEN);
    }
    const Input& input = open->inputs.front();
    platform::Expected<DemodPlan, Refusal> planned = planDemod(input, request->options);
    if (!planned) {
        return say(run, planned.error().message, EXIT_NOT_WRITTEN);
    }
    const DemodPlan& plan = *planned;
    // Only a name made by the plan is checked here. The text "-o " with that path is handed along
    // as the way to ask for the same file explicitly.
    if (!request->options.output) {
        const std::string& path = plan.output.planned.path;
        if (std::optional<std::string> taken = defaultNamesTaken({path}, "-o " + path, run.disk)) {
            return say(run, *taken, EXIT_NOT_WRITTEN);
        }
    }
    // A reference into open, which is declared before the Demodulation and so outlives it. Keep
    // that order, as the audio is computed from this source.
    platform::Source& recording = *open->sources.front();
    Demodulation audio(recording, input.recording, plan, request->threads);
    platform::Source* sources[] = {&recording, &audio};
    wav::Written written = writeShown(plan.output.planned, sources, run);
    if (written.outcome != wav::WriteOutcome::written) {
        // One path for each entry of sources, in the same order. Both are the input file, since
        // the audio has no file of its own.
        return say(run, failureFor(plan.output.planned, written, {file, file}), EXIT_NOT_WRITTEN);
    }
    // The clipped count is asked for only after a successful write, when the audio has been
    // produced.
    return say(run, lineOf(plan.output, {"", "", audio.clipped()}), EXIT_WRITTEN);
}

}  // namespace

// The two 1s are the least and most operands, and runDemod relies on them when it takes
// operands.front() unchecked. The option names must match the strings demodRequest looks up, so a
// rename has to be made in both places.
const VerbRow& demodVerb() {
    static const VerbRow row = {
        "demod",
        "demod FILE (--centre FREQ | --offset HZ) --mode MODE [--width HZ] [--rate RATE]\n"
        "                         [--deviation HZ] [--deemphasis US] [--gain DB] [--from FROM]\n"
        "                         [--to TO] [--doppler FILE [--site LAT,LON[,ALT]]\n"
        "                         [--clock-offset S] [--satellite NAME]] [--threads N] [-o OUT]",
        1,
        1,
        "a file",
        {{"--centre", "FREQ", "the channel at FREQ (the recording's centre must be known)"},
         {"--offset", "HZ", "the channel HZ from the recording's centre, signed"},
         {"--mode", "MODE", "fm, wfm (broadcast FM, mono), am, usb or lsb (needed)"},
         {"--width", "HZ", "the band kept: fm 12.5k, wfm 200k, am 10k, usb and lsb 3k"},
         {"--rate", "RATE", "the audio's rate (default 48000), ≥ 2.4 × its band's top"},
         {"--deviation", "HZ", "fm and wfm: the deviation at half scale (5k, 75k)"},
         {"--deemphasis", "US", "fm and wfm: the de-emphasis in µs, 0 for none (0, 50)"},
         {"--gain", "DB", "decibels after demodulation"},
         DOPPLER,
         SITE,
         CLOCK_OFFSET,
         SATELLITE,
         FROM,
         TO,
         THREADS,
         {"-o", "OUT", "the output's name"}},
        "  demod demodulates a channel to a mono 16-bit audio WAV (the plain 44-byte header,\n"
        "         then a LIST chunk with the start and what it is), NAME.FREQHz.MODE.wav beside\n"
        "         FILE (NAME.channel1.MODE.wav without a centre, or OUT), its time kept: audio\n"
        "         frame k stands for input frame k × R ÷ RATE, and the file's modification time\n"
        "         is its stop; fm and wfm: the frequency, +deviation at half scale, then the\n"
        "         de-emphasis; am: the envelope less its carrier, 100 % at half scale; usb and\n"
        "         lsb: the sideband upright, the carrier at 0 Hz\n",
        "capwav-edit demod pass.wav --centre 137.62M --mode fm --width 34k --deviation 17k",
        runDemod};
    return row;
}

}  // namespace edit
