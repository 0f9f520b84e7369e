/*
 * Reads the command line into Options, refuses combinations that do not go together, then handles
 * the files in the order given. As text, reportOn prints a block per file and adds a line for each
 * thing asked for; as JSON, describeAsJson gathers one object per file and prints them together at
 * the end. Both inspect the opened source first and pass its report on to the measuring and
 * writing functions. A problem with one file does not stop the rest: it is remembered and turns
 * the exit status to 1, while a wrong command line returns 2 before a file is opened.
 */
#include "info/run_info.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>
#include <string_view>

#include "info/describe.h"
#include "info/json.h"
#include "info/levels.h"
#include "info/mend.h"
#include "info/sigmf.h"
#include "info/signals.h"
#include "info/waterfall.h"
#include "platform/progress_line.h"
#include "wav/edit_plan.h"
#include "wav/wave_reader.h"

#ifndef CAPWAV_VERSION
#error "CAPWAV_VERSION is the project's version, from CMakeLists.txt"
#endif

namespace info {
namespace {

constexpr std::string_view USAGE =
    "Usage: capwav-info [--sigmf] [--waterfall] [--levels [--every S]] [--signals [--min-snr DB]]\n"
    "                   [--mend [--replace]] FILE...\n"
    "       capwav-info --json [--levels [--every S]] FILE...";
// The defaults told here, one second and 10 dB, are set by the value_or calls in reportOn and
// describeAsJson, so text and code have to change together.
constexpr std::string_view HELP =
    "Shows what each I/Q WAV file holds: format, centre frequency, start and stop times,\n"
    "duration, and whether its data is all there.\n"
    "  --sigmf      also write NAME.sigmf-meta beside each file, for SigMF tools\n"
    "  --waterfall  also draw NAME.png beside each file: its spectrum over time\n"
    "  --levels     also read every sample: peak, RMS and DC, the components clipped, and\n"
    "               the same for each second (or each S s with --every S) that differs\n"
    "  --signals    also read every sample: each signal of DB (--min-snr, default 10) or more\n"
    "               over the noise, its frequency, band, levels, SNR and time on\n"
    "  --mend       write NAME.mended.wav, a whole copy of a file whose header does not match\n"
    "               its data (a size that wrapped past 4 GiB, was capped or never written, or\n"
    "               a file cut short); the original is left as it is\n"
    "  --replace    with --mend, replace an earlier NAME.mended.wav\n"
    "  --json       one JSON array on standard output, an object for each file with what its\n"
    "               block says, for scripts; only --levels goes with it, as a key levels\n"
    "  --help       show this help\n"
    "  --version    show the version\n"
    "Exit status: 0 when every file is complete and got what was asked, 1 when any has a\n"
    "problem, 2 for a wrong command line; with --mend, 0 when every file was mended or\n"
    "needed none, 1 when a mend failed.";

// every and minSnr stay empty unless given, which lets runInfo refuse them without --levels or
// --signals; a default stored here would hide that.
struct Options {
    bool sigmf = false;
    bool waterfall = false;
    bool mend = false;
    bool replace = false;
    bool levels = false;
    std::optional<double> every;
    bool signals = false;
    std::optional<double> minSnr;
    bool json = false;
    bool showProgress = false;
    std::vector<std::string> files;
};

// "1", "0.5": a number above 0, as --every and --min-snr take them.
std::optional<double> positiveNumber(const std::string& text) {
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text has to be the number, so "1s" and an empty text are refused. from_chars also
    // reads "nan" and "inf": !(seconds > 0) refuses the first, where seconds <= 0 would let it
    // through, and isfinite the second. The value may be dB as well as seconds.
    if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0) ||
        !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return seconds;
}

wav::WaveReport inspect(platform::Source& source) {
    // A source that cannot tell its length becomes a report with cannotRead, so callers handle it
    // like other files that fail to read instead of needing a separate path.
    std::optional<std::uint64_t> size = source.length();
    if (!size) {
        wav::WaveReport unreadable;
        unreadable.problem = wav::ReadProblem::cannotRead;
        return unreadable;
    }
    return wav::readWave(wav::readerOf(source), *size);
}

// The block of one file, with what the options ask for; whether it counts against the exit
// status.
bool reportOn(const std::string& path, const Options& options, std::ostream& out,
              platform::Disk& disk) {
    out << path << "\n";
    platform::Opened opened = disk.openInput(path);
    // This returns ahead of the exception made for --mend at the end, so a file that cannot be
    // opened counts as a problem with that option too.
    if (!opened.source) {
        out << "  cannot be read: " << platform::reasonOf(opened.failure) << std::endl;
        return true;
    }
    std::unique_ptr<platform::Source> source = std::move(opened.source);
    wav::WaveReport report = inspect(*source);
    Description description = describeWave(report);
    // Flushed now so that the description is seen before the steps below, some of which read all
    // the samples.
    out << description.text << std::flush;
    bool failed = false;  // something the options asked for could not be made
    // Prints the line whether it is a result or an error, and lets failed go from false to true
    // but not back, so a later success does not hide an earlier failure.
    auto say = [&](const Line& line) {
        out << (line ? *line : line.error());
        failed = failed || !line;
    };
    if (!options.mend && report.problem == wav::ReadProblem::none && wav::needsMending(report)) {
        // A header that does not match its data: what mends it, offered where it is seen.
        out << "  mend: give --mend for a whole copy, " << mendedPathFor(path) << "\n";
    }
    // These steps need a report that was read without a problem. For other files they are skipped
    // without a line, and the description is left to say what is wrong.
    if (report.problem == wav::ReadProblem::none) {
        if (options.sigmf) {
            say(writeSigmf(path, report, *source, disk));
        }
        if (options.waterfall) {
            say(writeWaterfall(path, report, *source, disk));
        }
        if (options.levels) {
            say(measureLevels(report, *source, options.every.value_or(1.0)));
        }
        if (options.signals) {
            say(findSignalsIn(report, *source, options.minSnr.value_or(10.0)));
        }
    }
    // Outside the condition above on purpose of the outcome: mendFile checks report.problem itself
    // and answers with an error, so a file that is no WAVE fails under --mend instead of passing
    // unmentioned.
    if (options.mend) {
        // Declared outside the inner block because it has to outlive the progress line. That block
        // ends before say prints, so the progress line is gone from the terminal when the result
        // is written.
        Line line = std::string();
        {
            platform::ProgressLine progress(out, "  mend:", options.showProgress);
            line = mendFile(
                path, report, *source, disk, options.replace,
                [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
        }
        say(line);
    }
    out << std::flush;
    // A mend answers for the problems it mends: with --mend, only what could not be made counts.
    return failed || (!options.mend && description.problem);
}

// A block's line as a problem: without its indent or line end.
std::string problemLineOf(const std::string& line) {
    // For "  ab\n", from is 2 and to is 3, so two characters are kept: "ab". An empty line, or one
    // of spaces alone, has no such start and comes back as it is.
    const std::size_t from = line.find_first_not_of(' ');
    const std::size_t to = line.find_last_not_of('\n');
    return from == std::string::npos ? line : line.substr(from, to + 1 - from);
}

// Every file's object in one array, in order; the exit status as the text's.
int describeAsJson(const Options& options, std::ostream& out, platform::Disk& disk) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    bool anyProblem = false;
    for (const std::string& path : options.files) {
        platform::Opened opened = disk.openInput(path);
        if (!opened.source) {
            // A file that cannot be opened still gets an object, so the array keeps one entry per
            // argument, in the same order.
            all.push_back(
                unreadableJson(path, "cannot be read: " + platform::reasonOf(opened.failure)));
            anyProblem = true;
            continue;
        }
        wav::WaveReport report = inspect(*opened.source);
        Description description = describeWave(report);
        nlohmann::ordered_json object = describeJson(path, report, description);
        anyProblem = anyProblem || description.problem;
        if (options.levels) {
            // As the text block: levels only of a file read whole, and a file not measured fails.
            object["levels"] = nullptr;
            // levels was set to null just above and stays so unless the tally succeeds, so with
            // --levels the key is there for each opened file and a script can test its value.
            if (report.problem == wav::ReadProblem::none) {
                auto measured = tallyLevels(report, *opened.source, options.every.value_or(1.0));
                if (measured) {
                    object["levels"] = levelsJson(*measured);
                } else {
                    object["problems"].push_back(problemLineOf(measured.error()));
                    anyProblem = true;
                }
            }
        }
        all.push_back(std::move(object));
    }
    // Printed once after the loop, since the output has to be a single array; nothing appears
    // while files are still being measured.
    out << all.dump(2) << std::endl;
    return anyProblem ? 1 : 0;
}

}  // namespace

int runInfo(const std::vector<std::string>& arguments, std::ostream& out, platform::Disk& disk,
            bool showProgress) {
    Options options;
    options.showProgress = showProgress;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // "-" by itself is taken as a file name, and so is an empty argument. After "--" names
        // that begin with a dash are too: "-- --mend" names a file called --mend.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            options.files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--sigmf") {
            options.sigmf = true;
        } else if (argument == "--waterfall") {
            options.waterfall = true;
        } else if (argument == "--mend") {
            options.mend = true;
        } else if (argument == "--replace") {
            options.replace = true;
        } else if (argument == "--levels") {
            options.levels = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--signals") {
            options.signals = true;
        } else if (argument == "--min-snr") {
            // The bounds check comes before the access, so --min-snr as the last argument gives
            // the same message as a bad number.
            std::optional<double> db =
                at + 1 < arguments.size() ? positiveNumber(arguments[at + 1]) : std::nullopt;
            if (!db) {
                out << "--min-snr needs a number of dB above 0\n" << USAGE << std::endl;
                return 2;
            }
            options.minSnr = db;
            // Steps over the number, which the loop would otherwise take for a file name.
            ++at;
        } else if (argument == "--every") {
            std::optional<double> seconds =
                at + 1 < arguments.size() ? positiveNumber(arguments[at + 1]) : std::nullopt;
            if (!seconds) {
                out << "--every needs a number of seconds above 0\n" << USAGE << std::endl;
                return 2;
            }
            options.every = seconds;
            ++at;
        } else if (argument == "--help") {
            // Acts as soon as it is reached, without needing a file. Arguments are taken left to
            // right, so an unknown option before it still ends with 2.
            out << USAGE << "\n" << HELP << std::endl;
            return 0;
        } else if (argument == "--version") {
            out << "capwav-info " << CAPWAV_VERSION << std::endl;
            return 0;
        } else {
            out << "Unknown option " << argument << "\n" << USAGE << std::endl;
            return 2;
        }
    }
    if (options.files.empty()) {
        out << USAGE << std::endl;
        return 2;
    }
    // Standard output has to hold the JSON array alone, and these options add lines of their own
    // to the text block. The check stands before the first file is opened, so nothing is half done
    // when it refuses.
    if (options.json && (options.sigmf || options.waterfall || options.mend || options.signals)) {
        out << "--json describes the files and their levels alone\n" << USAGE << std::endl;
        return 2;
    }
    if (options.minSnr && !options.signals) {
        out << "--min-snr goes with --signals\n" << USAGE << std::endl;
        return 2;
    }
    if (options.every && !options.levels) {
        out << "--every goes with --levels\n" << USAGE << std::endl;
        return 2;
    }
    if (options.json) {
        return describeAsJson(options, out, disk);
    }
    if (options.replace && !options.mend) {
        out << "--replace goes with --mend\n" << USAGE << std::endl;
        return 2;
    }
    bool anyProblem = false;
    for (const std::string& path : options.files) {
        // reportOn stands on the left of || so that it runs for each file; the other way round,
        // the first problem would skip all the files after it.
        anyProblem = reportOn(path, options, out, disk) || anyProblem;
    }
    return anyProblem ? 1 : 0;
}

}  // namespace info
