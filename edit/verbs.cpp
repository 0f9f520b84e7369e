/*
 * Holds the table of capwav-edit's verbs, turns it into usage and help text, and carries out cut,
 * join, split, plain and mend. Those five work in one order: values from the command line are read
 * first, then the inputs are opened, then a plan is made from them, and files are written last. A
 * malformed value ends in wrongCommand with the usage; a failure from the opening onwards gives
 * EXIT_NOT_WRITTEN. All but mend pass their plan to writePlan, while mend repeats its steps for
 * one file at a time so that a bad file does not end the run. The functions keep no state between
 * calls; the disk, the message stream and the progress flag come in through Run.
 */
#include "edit/verbs.h"

#include <ostream>

#include "edit/option_values.h"
#include "edit/report.h"
#include "edit/run_edit.h"
#include "platform/paths.h"
#include "wav/wording.h"

namespace edit {
namespace {

// Shared by the rows of cut and import. Rows where the name has a narrower meaning, such as join's
// needed name or export's base of a pair, spell out their own -o entry, so a change of wording
// here does not reach them.
const OptionRow OUTPUT = {"-o", "OUT", "the output's name, in place of the one made from FILE's"};
const OptionRow REPLACE = {"--replace", "", "replace files that have the default names"};

// The two numbers in a row are the least and the most operands, SIZE_MAX standing for no upper
// limit. The run functions index operands without checking, so these counts are their
// precondition: cut's 3 and 3 cover operands[1] and operands[2]. Continuation lines in a synopsis
// are indented by hand to fall under the first argument: "Usage: capwav-edit " is 19 columns and
// "import " is 7, hence 26 spaces there, 27 for extract and 25 for demod. A renamed verb needs its
// indent changed too.
const VerbRow VERBS[] = {
    {"cut",
     "cut FILE FROM TO [-o OUT]",
     3,
     3,
     "FILE FROM TO",
     {OUTPUT},
     "  cut    the frames from FROM to TO into NAME.cut.wav (or OUT). FROM and TO are seconds\n"
     "         from the start (90, 2.5), a UTC clock time (17:36:05.250) or date and time\n"
     "         (2026-12-22T17:36:05Z); TO may also be +SECONDS after FROM, or end\n",
     "capwav-edit cut pass.wav 17:36:05 +30 -o pass-peak.wav",
     runCut},
    {"join",
     "join -o OUT FILE FILE...",
     2,
     SIZE_MAX,
     "two files or more",
     {{"-o", "OUT", "the joined recording's name (needed)"}},
     "  join   the files' data in order into OUT, under the first file's fmt and auxi; they must\n"
     "         share format and frequency and follow each other within 1 s\n",
     "capwav-edit join -o pass.wav pass.part1.wav pass.part2.wav",
     runJoin},
    {"split",
     "split FILE (--size SIZE | --every SECONDS) [--replace]",
     1,
     1,
     "a file",
     {{"--size", "SIZE", "parts of at most SIZE bytes each: 4G, 2000M, 512K, or bytes"},
      {"--every", "SECONDS", "parts of SECONDS each"},
      REPLACE},
     "  split  parts NAME.part1.wav... of at most SIZE bytes each (4G, 2000M, 512K, or bytes),\n"
     "         or of SECONDS each\n",
     "capwav-edit split pass.wav --size 2000M",
     runSplit},
    {"plain",
     "plain FILE [--size SIZE] [--replace]",
     1,
     1,
     "a file",
     {{"--size", "SIZE", "parts of at most SIZE bytes each (default 4294967295)"}, REPLACE},
     "  plain  a copy with the 44-byte header that fixed-header players read, named\n"
     "         NAME_YYYYMMDD_HHMMSSZ_FREQHz.wav, in parts over SIZE (default 4294967295 bytes)\n",
     "capwav-edit plain pass.wav",
     runPlain},
    {"mend",
     "mend FILE... [--replace]",
     1,
     SIZE_MAX,
     "a file",
     {REPLACE},
     "  mend   NAME.mended.wav, a whole copy of a file whose header does not match its data\n",
     "capwav-edit mend pass.wav",
     runMend},
    {"import",
     "import FILE [--freq FREQ] [--rate RATE] [--start TIME]\n"
     "                          [--utc-offset OFFSET] [--type TYPE] [--no-verify] [-o OUT]",
     1,
     1,
     "a file",
     {{"--freq", "FREQ", "the centre frequency, in Hz with k, M or G (137.5M)"},
      {"--rate", "RATE", "the sample rate, in Hz with k, M or G (2.4M)"},
      {"--start", "TIME", "the start, 2026-12-22T17:36:05Z or with +HH:MM for Z"},
      {"--utc-offset", "OFFSET", "the zone (+HH:MM) of a local time in the name"},
      {"--type", "TYPE", "a raw capture's samples: cu8, cs8, cs16, cf32 or a SigMF datatype"},
      {"--no-verify", "", "do not check the data against a SigMF core:sha512"},
      OUTPUT},
     "  import another program's recording as 16-bit I/Q with its frequency and times: a SigMF\n"
     "         recording (.sigmf-meta, .sigmf-data, .sigmf), a WAV of any sample type, or a raw\n"
     "         capture; into BASE.wav, NAME.imported.wav or CAPTURE.wav beside it (or OUT).\n"
     "         Each value comes from the option, else the file, else a recorder's name, else\n"
     "         the file's times: FREQ and RATE in Hz with k, M or G (137.5M); TIME as\n"
     "         2026-12-22T17:36:05Z or with +HH:MM; OFFSET +HH:MM, the zone of a local time\n"
     "         in the name; TYPE cu8, cs8, cs16, cf32 or a SigMF datatype (ci16_be...).\n"
     "         A default name never replaces a file (give -o); a SigMF core:sha512 is\n"
     "         checked as the data is read (--no-verify: not)\n",
     "capwav-edit import pass.sigmf-meta",
     runImport},
    {"extract",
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
      {"--doppler", "FILE", "a TLE, or a table of UNIX_SECONDS HZ: the Doppler taken out"},
      {"--site", "LAT,LON[,ALT]", "with a TLE: the station, degrees north and east, metres"},
      {"--clock-offset", "SECONDS", "how far the recording's clock was ahead of UTC"},
      {"--satellite", "NAME", "the TLE's satellite of that name (default: the first)"},
      {"--gain", "DB", "decibels before the rounding to 16 bits, or auto: the peak at -1 dBFS"},
      {"--from", "FROM", "the span's start, as cut takes it"},
      {"--to", "TO", "the span's end, as cut takes it"},
      {"--threads", "N", "threads to filter on (default: every core, at most 32)"},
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
     runExtract},
    {"demod",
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
      {"--doppler", "FILE", "a TLE, or a table of UNIX_SECONDS HZ: the Doppler taken out"},
      {"--site", "LAT,LON[,ALT]", "with a TLE: the station, degrees north and east, metres"},
      {"--clock-offset", "SECONDS", "how far the recording's clock was ahead of UTC"},
      {"--satellite", "NAME", "the TLE's satellite of that name (default: the first)"},
      {"--from", "FROM", "the span's start, as cut takes it"},
      {"--to", "TO", "the span's end, as cut takes it"},
      {"--threads", "N", "threads to filter on (default: every core, at most 32)"},
      {"-o", "OUT", "the output's name"}},
     "  demod demodulates a channel to a mono 16-bit audio WAV (the plain 44-byte header,\n"
     "         then a LIST chunk with the start and what it is), NAME.FREQHz.MODE.wav beside\n"
     "         FILE (NAME.channel1.MODE.wav without a centre, or OUT), its time kept: audio\n"
     "         frame k stands for input frame k × R ÷ RATE, and the file's modification time\n"
     "         is its stop; fm and wfm: the frequency, +deviation at half scale, then the\n"
     "         de-emphasis; am: the envelope less its carrier, 100 % at half scale; usb and\n"
     "         lsb: the sideband upright, the carrier at 0 Hz\n",
     "capwav-edit demod pass.wav --centre 137.62M --mode fm --width 34k --deviation 17k",
     runDemod},
    {"export",
     "export FILE [--sigmf | --archive] [--type TYPE] [--from FROM] [--to TO] [-o OUT]",
     1,
     1,
     "a file",
     {{"--sigmf", "", "a SigMF recording: NAME.sigmf-data and NAME.sigmf-meta"},
      {"--archive", "", "a SigMF recording as one NAME.sigmf tar file"},
      {"--type", "TYPE", "cs16 (as it stands), cf32, cs8, cu8; ci16_le, cf32_le, ci8 with SigMF"},
      {"--from", "FROM", "the span's start, as cut takes it"},
      {"--to", "TO", "the span's end, as cut takes it"},
      {"-o", "OUT", "the output's name; for a pair, the base of both"}},
     "  export the recording as a raw capture, NAME_YYYYMMDD_HHMMSSZ_FREQHz_RATEsps.TYPE (cs16\n"
     "         as it stands; cf32 s / 32768; cs8 round(s / 256), limited; cu8 the same + 128),\n"
     "         or with --sigmf or --archive as SigMF with its data and its core:sha512\n",
     "capwav-edit export pass.wav --type cu8",
     runExport},
};

// What a plan's verbs share: open the files, plan, and write the plan or say why not. `replace`
// says how a default name is replaced; empty where the names were given or may be replaced.
int writePlan(const OpenInputs& open, const Planned& planned, Run& run,
              const std::string& replace) {
    // Has to come first, as the plan is dereferenced below and holds a value only when planning
    // succeeded. The planner's own message is the whole explanation given.
    if (!planned) {
        run.out << planned.error().message << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    // The look for taken names stands before execute, so a refusal leaves the disk as it was. An
    // empty hint skips the look altogether, which means an output the user named is not checked
    // for here.
    if (!replace.empty()) {
        if (std::optional<std::string> taken = defaultNamesTaken(*planned, replace, run.disk)) {
            run.out << *taken << std::endl;
            return EXIT_NOT_WRITTEN;
        }
    }
    // The sources and paths must belong to the same OpenInputs that the plan was made from.
    // Callers keep that object in a local variable until this returns.
    return execute(*planned, open.sources, open.paths(), run.disk, run.out, run.showProgress)
               ? EXIT_WRITTEN
               : EXIT_NOT_WRITTEN;
}

// How the default names of a verb that writes several files are replaced, unless it was said.
std::string replaceUnless(const Command& command) {
    return command.has("--replace") ? "" : "--replace";
}

// For verbs that take one file. front() needs at least one operand, which the rows' minimum
// provides; for cut the operands after it are times, not files. On an empty result the callers
// just return, since openAll was already given run.out for its message.
std::optional<OpenInputs> openFirst(const Command& command, Run& run) {
    return openAll({command.operands.front()}, run.disk, run.out);
}

}  // namespace

// The span views the static table without copying it, so it stays valid for as long as the program
// runs.
std::span<const VerbRow> verbTable() {
    return VERBS;
}

std::string usageText() {
    std::string text;
    for (const VerbRow& verb : VERBS) {
        // Empty text marks the first verb, which gets the "Usage:" heading. Later ones get a line
        // break and seven spaces, the width of "Usage: ", so that the program names line up. No
        // line break follows the last verb; the caller adds it.
        text.append(text.empty() ? "Usage: capwav-edit " : "\n       capwav-edit ");
        text.append(verb.synopsis);
    }
    return text;
}

std::string verbHelp(const VerbRow& verb) {
    std::string text = "Usage: capwav-edit ";
    // The row's paragraph brings its own final line break, so the options heading or the example
    // starts on a new line. A new row's paragraph must end the same way.
    text.append(verb.synopsis).append("\n").append(verb.paragraph);
    if (!verb.options.empty()) {
        text.append("Options:\n");
        for (const OptionRow& option : verb.options) {
            std::string left("  ");
            left.append(option.name);
            if (!option.value.empty()) {
                left.append(" ").append(option.value);
            }
            // Pads the left part so that the help starts at column 22, or two spaces after a
            // longer option. "  -o OUT" is 8 characters, so max(10, 22) pads it to 22; "  --site
            // LAT,LON[,ALT]" is already 22, so max(24, 22) gives 24 and that one line starts
            // further right. The size asked for is at least the present size plus 2, so resize
            // never cuts text off.
            left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
            text.append(left).append(option.help).append("\n");
        }
    }
    return text.append("Example:\n  ").append(verb.example);
}

// Prints and returns the status rather than ending the program, so a verb has to return the result
// at once. The usage printed is that of the whole table, not of the one verb.
int wrongCommand(std::ostream& out, const std::string& why) {
    out << "capwav-edit: " << why << "\n" << usageText() << std::endl;
    return EXIT_WRONG_COMMAND;
}

int runCut(const Command& command, Run& run) {
    // Both times are read before the file is opened, so a badly formed time is reported as a wrong
    // command even when FILE cannot be opened.
    OptionValue<CutPoint> from = fromValue(command.operands[1], "cut");
    if (!from) {
        return wrongCommand(run.out, from.error());
    }
    OptionValue<CutPoint> to = toValue(command.operands[2], "cut");
    if (!to) {
        return wrongCommand(run.out, to.error());
    }
    std::optional<OpenInputs> open = openFirst(command, run);
    if (!open) {
        return EXIT_NOT_WRITTEN;
    }
    // A reference into `open`, which therefore has to outlive the planning and the writing below.
    const Input& input = open->inputs.front();
    std::optional<std::string> output = command.value("-o");
    const std::string path = output.value_or(platform::besidePath(input.path, ".cut.wav"));
    // cut has no --replace, so the way to overwrite its default file is to name it: where the
    // default is pass.cut.wav, the hint reads "-o pass.cut.wav". Once -o is given, writePlan makes
    // no check for an existing file.
    return writePlan(*open, planCut(input, *from, *to, path), run, output ? "" : "-o " + path);
}

int runJoin(const Command& command, Run& run) {
    std::optional<std::string> output = command.value("-o");
    // The table lists -o like any other option and cannot say that it is needed, so that rule is
    // enforced here, before any file is opened.
    if (!output) {
        return wrongCommand(run.out, "join needs -o OUT");
    }
    std::optional<OpenInputs> open = openAll(command.operands, run.disk, run.out);
    if (!open) {
        return EXIT_NOT_WRITTEN;
    }
    return writePlan(*open, planJoin(open->inputs, *output), run, "");
}

int runSplit(const Command& command, Run& run) {
    std::optional<std::string> size = command.value("--size");
    std::optional<std::string> every = command.value("--every");
    // The two sides are equal when both options are given and also when neither is, so one
    // comparison turns away both cases. Past this point exactly one is set, and the else branch
    // below may dereference `every`.
    if (size.has_value() == every.has_value()) {
        return wrongCommand(run.out, "split needs one of --size SIZE and --every SECONDS");
    }
    SplitBy by;
    if (size) {
        OptionValue<std::uint64_t> bytes = sizeValue(*size);
        if (!bytes) {
            return wrongCommand(run.out, bytes.error());
        }
        by.size = *bytes;
    } else {
        OptionValue<Decimal> seconds = secondsValue(*every);
        if (!seconds) {
            return wrongCommand(run.out, seconds.error());
        }
        by.every = *seconds;
    }
    std::optional<OpenInputs> open = openFirst(command, run);
    if (!open) {
        return EXIT_NOT_WRITTEN;
    }
    return writePlan(*open, planSplit(open->inputs.front(), by), run, replaceUnless(command));
}

int runPlain(const Command& command, Run& run) {
    // The limit used when --size is absent. The table's help for plain gives this default as a
    // written-out number, so the two have to be changed together.
    std::uint64_t size = RIFF_LIMIT;
    if (std::optional<std::string> given = command.value("--size")) {
        OptionValue<std::uint64_t> bytes = sizeValue(*given);
        if (!bytes) {
            return wrongCommand(run.out, bytes.error());
        }
        size = *bytes;
    }
    std::optional<OpenInputs> open = openFirst(command, run);
    if (!open) {
        return EXIT_NOT_WRITTEN;
    }
    // plain takes no -o, so its outputs always have made-up names and --replace is the one way
    // past the check for taken ones.
    return writePlan(*open, planPlain(open->inputs.front(), size), run, replaceUnless(command));
}

// Each file on its own: one that needs no mend says so, one that cannot be mended does not stop
// the others.
int runMend(const Command& command, Run& run) {
    // Turns false at the first file that fails and stays false, while the loop goes on. A file
    // that needs no mending leaves it alone, so a run with nothing to mend still ends in
    // EXIT_WRITTEN.
    bool allWritten = true;
    for (const std::string& file : command.operands) {
        std::optional<OpenInputs> open = openAll({file}, run.disk, run.out);
        if (!open) {
            allWritten = false;
            continue;
        }
        const wav::Recording& recording = open->inputs.front().recording;
        // Asked before any plan is made, so a sound file gets a line of output but no copy, and an
        // existing .mended.wav beside it is not looked at.
        if (!wav::needsMending(recording.report)) {
            run.out << file << ": not needed" << std::endl;
            continue;
        }
        wav::MendPlan mend = wav::planMend(recording, 0, platform::besidePath(file, ".mended.wav"));
        if (!command.has("--replace")) {
            // Checked here rather than through writePlan, because a taken name must skip only this
            // file. It reads the path out of `mend.output`, so it has to stay above the move that
            // follows.
            if (std::optional<std::string> taken =
                    defaultNamesTaken({mend.output.path}, "--replace", run.disk)) {
                run.out << *taken << std::endl;
                allWritten = false;
                continue;
            }
        }
        Output output{std::move(mend.output), ""};
        // The move above took only `mend.output`; the count of bytes left out is a separate member
        // and can still be read. The note is added only when something was dropped.
        if (mend.leftOut > 0) {
            output.note = ", " + wav::bytesLeftOut(mend.leftOut);
        }
        // execute stands to the left of && on purpose: with `allWritten` first, one earlier
        // failure would short-circuit and the remaining files would not be written. If the first
        // of two files fails and the second succeeds, the second is still written and true &&
        // false keeps the result false.
        allWritten =
            execute({output}, open->sources, open->paths(), run.disk, run.out, run.showProgress) &&
            allWritten;
    }
    return allWritten ? EXIT_WRITTEN : EXIT_NOT_WRITTEN;
}

}  // namespace edit
