/*
 * Drives a run from the command line to the exit status. After the help and version answers it
 * loads the schedule, echoes its entries and takes the captures in order, one failure leaving the
 * rest to go on. Each capture passes through opening, measuring, settings, naming and writing, and
 * any of these steps can end it early. The captures share one Run: the schedule table, the copy
 * buffer, the streams, and the ids of outputs already in place, which keep a later capture from
 * replacing an earlier one's result.
 */
#include "app/run_driver.h"

#include "wav/wording.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "app/capture_names.h"
#include "app/capture_settings.h"
#include "platform/file.h"
#include "schedule/number.h"
#include "wav/payload_copy.h"
#include "wav/wave_output.h"

#ifndef CAPWAV_VERSION
#error "CAPWAV_VERSION is the project's version, from CMakeLists.txt"
#endif

namespace app {
namespace {

constexpr double HZ_PER_MHZ = 1'000'000.0;

constexpr std::string_view HELP =
    "Usage: capwav CAPTURE...\n"
    "Wraps each raw I/Q capture in a WAV file with an auxi chunk that records its centre\n"
    "frequency and its start and stop times. The frequency and sample rate come from\n"
    "schedule.txt in the working directory (lines of: number, MHz, name, Msps), found by the\n"
    "capture's name up to its last '-'; what it lacks is asked for here.\n"
    "Each output is the capture's file name with .wav appended, in the working directory; an\n"
    "earlier file of that name is replaced only once the new one is complete and on the disk.\n"
    "Captures are 16-bit I/Q and copied byte for byte, except those named as follows, whose\n"
    "samples become 16-bit:\n"
    "  .cu8           unsigned 8-bit I/Q\n"
    "  .cs8           signed 8-bit I/Q\n"
    "  .cf32, .cfile  32-bit float I/Q\n"
    "  -h, --help show this help (only as the first argument)\n"
    "  --version  show the version (only as the first argument)\n"
    "Exit status: 0 when every capture was converted, 1 when schedule.txt cannot be read,\n"
    "2 when any capture was not converted.";

// Takes one whitespace-separated word, so "2.4 137.1" typed on one line answers two prompts in
// turn. The result is in hertz: "2.4" gives 2,400,000. The sample rate uses the same scale, Msps
// to samples a second.
double promptMHz(std::string_view prompt, Run& run) {
    run.out << prompt << std::flush;
    std::string word;  // stays empty at the end of input, which reads as 0
    run.in >> word;
    return schedule::parseLeadingNumber(word) * HZ_PER_MHZ;
}

// The schedule's values for this capture, with the user asked for whatever they lack.
AskedSettings settingsFor(const std::string& path, Run& run) {
    AskedSettings settings;
    // A null entry means that the schedule has no line for this key; both figures then stay at
    // their initial 0.0.
    const schedule::ScheduleEntry* entry = schedule::findEntry(run.table, captureKey(path));
    if (entry) {
        settings.sampleRateHz = entry->sampleRateMsps * HZ_PER_MHZ;
        settings.frequencyHz = entry->frequencyMHz * HZ_PER_MHZ;
    }
    // A 0 in the schedule counts as lacking, just like a missing entry. The rate is asked before
    // the frequency, an order that piped answers have to follow. A negative figure is not asked
    // for again here; formSettings refuses it later.
    if (!entry || settings.sampleRateHz == 0.0) {
        settings.sampleRateHz = promptMHz("Sample rate (MHz): ", run);
    }
    if (settings.frequencyHz == 0.0) {
        settings.frequencyHz = promptMHz("Frequency (MHz): ", run);
    }
    return settings;
}

// Writes the output of one capture and puts it in place, or says why not; an output that is not
// complete is never put in place, and an earlier file of its name then stays.
bool writeOutput(const std::string& outputPath, platform::Source& input, std::uint64_t dataLength,
                 const wav::CaptureSettings& settings, Run& run,
                 const wav::CaptureBytesBehind& behind) {
    std::ostream& out = run.out;
    // The input goes along so that an output name leading to the capture itself can be told apart
    // from other failures.
    platform::Created created = run.disk.createOutput(outputPath, input);
    if (!created.sink) {
        out << (created.error == platform::CreateError::sameAsSource
                    ? "Failed to create: the name leads to the capture itself"
                    : "Failed to create")
            << std::endl;
        return false;
    }
    // Compares file ids, not names. "a/x.dat" and "b/x.dat" both give "x.dat.wav" in the working
    // directory, so the second is refused here and the first one's output survives.
    if (created.replacing && run.written.contains(*created.replacing)) {
        // Dropping the unwritten output leaves the earlier capture's in place.
        out << "Failed to create: an earlier capture of this run was written there" << std::endl;
        return false;
    }
    // The dots leave their line open, so a failure message needs a line end first, but only if a
    // dot was shown.
    bool dotsShown = false;
    // capwav's own dialogue names no reason: which side failed is all it says.
    wav::WriteError error = wav::writeWaveFile(
                                *created.sink, input, dataLength, settings, run.buffer,
                                [&] {
                                    out << '.' << std::flush;
                                    dotsShown = true;
                                },
                                behind)
                                .error;
    // Filled only by a successful commit; a failed one sets error instead. Past the error check
    // below it therefore holds an id.
    std::optional<platform::FileId> placed;
    if (error == wav::WriteError::none) {
        // Commit comes only after the whole file was written without error; this is the step that
        // puts it under its final name. Its failure is reported as a failed write.
        if (platform::Expected<platform::FileId> committed = created.sink->commit()) {
            placed = *committed;
        } else {
            error = wav::WriteError::write;
        }
    }
    created.sink.reset();  // an uncommitted output goes here, leaving any earlier one in place
    if (error != wav::WriteError::none) {
        out << (dotsShown ? "\n" : "")
            << (error == wav::WriteError::read ? "Failed to read" : "Failed to write") << std::endl;
        return false;
    }
    // Recorded only once the output is in place, so a capture that failed does not block a later
    // one with the same output name.
    run.written.insert(*placed);
    out << std::endl;
    return true;
}

}  // namespace

bool convertCapture(const std::string& path, Run& run) {
    std::ostream& out = run.out;
    out << path << std::endl;
    // A source that cannot be opened and one whose length cannot be had end alike, as "Failed to
    // open".
    std::unique_ptr<platform::Source> input = run.disk.openInput(path).source;
    std::optional<std::uint64_t> length = input ? input->length() : std::nullopt;
    if (!length) {
        out << "Failed to open" << std::endl;
        return false;
    }
    std::uint64_t dataLength = *length;
    // The line stays open here: the empty capture, a refusal and the settings printed below each
    // end it in their own way.
    out << dataLength << " bytes";
    // Tested before the settings are sought, so that nobody is prompted for an empty capture. It
    // counts as converted and leaves the exit status at 0.
    if (dataLength == 0) {
        out << std::endl;
        return true;  // nothing to convert, and nothing to lose
    }
    AskedSettings asked = settingsFor(path, run);
    FormedSettings formed = formSettings(asked);
    // Reached, for example, when input ends at a prompt: the empty word reads as 0 Hz. The false
    // still turns the run's exit status into 2.
    if (formed.verdict == SettingsVerdict::skipped) {
        return false;  // nothing more is said of a capture without settings, not even a line end
    }
    if (formed.verdict != SettingsVerdict::usable) {
        out << '\n' << refusalMessage(formed.verdict) << std::endl;
        return false;
    }
    std::string outputPath = outputPathFor(path);
    wav::SampleFormat format = sampleFormatFor(path);
    // Shows the figures as asked, scaled back to MHz and Msps, not the whole hertz that go into
    // the header.
    out << " (" << schedule::formatGeneral(asked.frequencyHz / HZ_PER_MHZ) << " MHz @ "
        << schedule::formatGeneral(asked.sampleRateHz / HZ_PER_MHZ) << " Msps)"
        << " -> " << outputPath;
    if (format != wav::SampleFormat::signed16) {
        out << " (from " << wav::conversionName(format) << ")";
    }
    out << std::endl;

    // The 16-bit capture is its own payload, so its length is used as it stands and no mapping
    // from copied bytes back to capture bytes is given.
    if (format == wav::SampleFormat::signed16) {
        return writeOutput(outputPath, *input, dataLength, formed.settings, run, {});
    }
    // The header, the room and the times follow the converted samples; the dots, the capture.
    wav::ConvertingSource converted(*input, format);
    bool written = writeOutput(
        outputPath, converted, wav::convertedLength(format, dataLength), formed.settings, run,
        [&](std::uint64_t copied) { return converted.captureBytesBehind(copied); });
    // The closing remarks follow only a successful write. Either part may stand alone; when both
    // apply, a comma joins them, as in a clipping count followed by "the last 3 bytes left out:
    // less than a sample".
    if (written) {
        std::string closing;
        if (converted.clipped() > 0) {
            closing = wav::samplesClipped(converted.clipped());
        }
        if (converted.leftOut() > 0) {
            closing += (closing.empty() ? "" : ", ") + std::string("the last ") +
                       std::to_string(converted.leftOut()) +
                       (converted.leftOut() == 1 ? " byte" : " bytes") +
                       " left out: less than a sample";
        }
        if (!closing.empty()) {
            out << closing << std::endl;
        }
    }
    return written;
}

int runConversion(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  platform::Disk& disk) {
    // Only an exact first argument: "./--help" and "./-h" still name captures.
    const bool help = !arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h");
    if (help || (!arguments.empty() && arguments[0] == "--version")) {
        if (help) {
            out << HELP << std::endl;
        } else {
            out << "capwav " << CAPWAV_VERSION << std::endl;
        }
        return EXIT_ALL_CONVERTED;
    }
    // Loaded before any capture is touched: a failure here returns with nothing converted.
    schedule::LoadedSchedule loaded =
        schedule::loadSchedule(std::string{schedule::SCHEDULE_FILE_NAME}, disk);
    if (loaded.error != schedule::LoadError::none) {
        out << (loaded.error == schedule::LoadError::cannotOpen ? "Failed to open "
                                                                : "Failed to read ")
            << schedule::SCHEDULE_FILE_NAME << std::endl;
        return EXIT_CANNOT_START;
    }
    for (const schedule::ScheduleEntry& entry : loaded.schedule.accepted) {
        out << schedule::echoLine(entry) << std::endl;
    }
    out << std::endl;

    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    // Run refers to the table and the buffer without owning them, so both are declared before it
    // and outlive it.
    Run run{loaded.schedule.table, buffer, in, out, disk};
    bool allConverted = true;
    for (const std::string& argument : arguments) {
        // The call stands left of the && on purpose: the other way round, the first failure would
        // short-circuit and the remaining captures would never be converted.
        allConverted = convertCapture(argument, run) && allConverted;
    }
    return allConverted ? EXIT_ALL_CONVERTED : EXIT_SOME_NOT_CONVERTED;
}

}  // namespace app
