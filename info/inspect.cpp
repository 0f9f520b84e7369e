/*
 * Runs capwav-info: it parses the arguments, then opens, reads and describes each file, and on
 * request writes SigMF metadata beside it. For each file, runInfo passes the source through
 * inspect to get a WaveReport, which both describeWave and sigmfFor use. Problems found while
 * describing or writing gather in the Description's flag, and one bad file does not stop the
 * others but decides the exit status.
 */
#include "info/inspect.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string_view>

#include "schedule/number.h"

namespace info {
namespace {

constexpr std::uint16_t PCM = 1;
constexpr std::uint16_t IEEE_FLOAT = 3;

std::string formatName(std::uint16_t tag) {
    switch (tag) {
        case PCM:
            return "PCM";
        case IEEE_FLOAT:
            return "IEEE float";
        default:
            return "format tag " + std::to_string(tag);
    }
}

std::string hertz(std::uint32_t hz) {
    return std::to_string(hz) + " Hz (" + schedule::formatGeneral(hz / 1e6) + " MHz)";
}

// Equality with a value-initialized time is how a field left unset is recognised.
bool isZero(const wav::SystemTime& time) {
    return time == wav::SystemTime{};
}

std::string timeLine(const char* name, const wav::SystemTime& time) {
    // This must precede isoTime, which refuses month 0 and would turn an unrecorded time into "not
    // a valid time".
    if (isZero(time)) {
        return std::string(name) + ": not recorded\n";
    }
    std::optional<std::string> iso = isoTime(time);
    return std::string(name) + ": " + (iso ? *iso : "not a valid time") + "\n";
}

// Whole seconds and milliseconds of `frames` at `rate`, truncated as capwav records stop times.
std::string seconds(std::uint64_t frames, std::uint32_t rate) {
    std::uint64_t whole = frames / rate;
    // Integer division truncates: 1999 frames at 1000 Hz give 1 whole second and 999 ms, with no
    // rounding up to 2. The rate must be above zero, which describeData ensures.
    std::uint64_t milliseconds = frames % rate * 1000 / rate;
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(milliseconds));
    return std::to_string(whole) + fraction + " s";
}

std::string formatLine(const wav::FormatChunk& format) {
    return "format: " + formatName(format.formatTag) + (format.extensible ? " (extensible)" : "") +
           ", " + std::to_string(format.channels) + " channels, " +
           std::to_string(format.bitsPerSample) + " bits, " + std::to_string(format.sampleRate) +
           " Hz\n";
}

// Of the four outcomes, only a missing chunk and one too short for times raise the problem flag.
void describeAuxi(const std::optional<wav::AuxiChunk>& auxi, Description& out) {
    if (!auxi) {
        out.text += "  auxi: none, so no centre frequency or times\n";
        out.problem = true;
    } else if (auxi->isXml) {
        out.text += "  auxi: XML text of " + std::to_string(auxi->size) +
                    " bytes; no times or frequency read from it\n";
    } else if (!auxi->times) {
        out.text +=
            "  auxi: " + std::to_string(auxi->size) + " bytes, too short for times and frequency\n";
        out.problem = true;
    } else {
        // Reached once times is known to be set; frequency is taken to be set along with it.
        out.text += "  centre frequency: " + hertz(*auxi->frequency) + "\n";
        if (auxi->secondFrequency && *auxi->secondFrequency != *auxi->frequency) {
            out.text += "  second frequency: " + hertz(*auxi->secondFrequency) + "\n";
        }
        out.text += "  " + timeLine("start", auxi->times->start);
        out.text += "  " + timeLine("stop", auxi->times->stop);
    }
}

void describeData(const wav::WaveReport& report, Description& out) {
    if (!report.data) {
        out.text += "  data: none\n";
        out.problem = true;
        return;
    }
    const wav::DataChunk& data = *report.data;
    // A zero block size or rate would be a division by zero, so the duration is then left out and
    // the data line still follows.
    if (report.format && report.format->blockAlign > 0 && report.format->sampleRate > 0) {
        // Whole frames only; bytes left over after the last full frame are dropped by the
        // division.
        std::uint64_t frames = data.declared / report.format->blockAlign;
        out.text += "  duration: " + seconds(frames, report.format->sampleRate) + ", " +
                    std::to_string(frames) + " frames\n";
    }
    out.text += "  data: " + std::to_string(data.declared) + " bytes at offset " +
                std::to_string(data.offset) + ", ";
    // Equal sizes are complete, including 0 of 0 bytes.
    if (data.present < data.declared) {
        out.text += "truncated, " + std::to_string(data.present) + " of " +
                    std::to_string(data.declared) + " bytes present\n";
        out.problem = true;
    } else {
        out.text += "complete\n";
    }
}

}  // namespace

// Formats a time as ISO 8601, or gives nothing if the date or clock fields are impossible. The
// fields are marked Z as they stand, with no zone conversion, so they must already be UTC.
std::optional<std::string> isoTime(const wav::SystemTime& time) {
    using namespace std::chrono;
    year_month_day date{year{time.wYear}, month{time.wMonth}, day{time.wDay}};
    // The calendar check knows month lengths and leap years, so 29 February 2026 is refused.
    // Second 60 is refused too, so a leap second has no text.
    if (!date.ok() || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 ||
        time.wMilliseconds > 999) {
        return std::nullopt;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned{time.wYear},
                  unsigned{time.wMonth}, unsigned{time.wDay}, unsigned{time.wHour},
                  unsigned{time.wMinute}, unsigned{time.wSecond}, unsigned{time.wMilliseconds});
    return text;
}

// A file that cannot be read or is not WAVE gets one line and nothing more. For the rest, the
// container and format lines come first, then auxi, then data, and the flag is raised if any part
// is lacking.
Description describeWave(const wav::WaveReport& report) {
    Description out;
    if (report.problem == wav::ReadProblem::cannotRead) {
        return {"  cannot be read\n", true};
    }
    if (report.problem == wav::ReadProblem::notWave) {
        return {"  not a RIFF/RF64 WAVE file\n", true};
    }
    out.text += report.container == wav::Container::rf64 ? "  container: RF64/WAVE\n"
                                                         : "  container: RIFF/WAVE\n";
    if (report.format) {
        out.text += "  " + formatLine(*report.format);
    } else {
        out.text += "  format: none\n";
        out.problem = true;
    }
    describeAuxi(report.auxi, out);
    describeData(report, out);
    return out;
}

// Swaps a .wav ending, in any letter case, for .sigmf-meta and adds it to other names whole:
// "pass.WAV" gives "pass.sigmf-meta", "pass.bin" gives "pass.bin.sigmf-meta".
std::string sigmfPathFor(const std::string& wavePath) {
    std::string_view stem = wavePath;
    // A path that is just ".wav" has nothing before the ending and keeps it.
    if (stem.size() > 4) {
        std::string ending(stem.substr(stem.size() - 4));
        for (char& c : ending) {
            // Only ASCII letters are folded, so the result does not depend on the locale.
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (ending == ".wav") {
            stem.remove_suffix(4);
        }
    }
    return std::string(stem) + ".sigmf-meta";
}

// Gives either the metadata or the reason there is none, never both. Missing frequency or start
// time is no reason to refuse; those keys are just left out.
SigmfMeta sigmfFor(const wav::WaveReport& report, const std::string& datasetName) {
    if (report.problem != wav::ReadProblem::none || !report.data) {
        return {std::nullopt, "no data to describe"};
    }
    // ci16_le means interleaved little-endian 16-bit I/Q pairs, so another sample layout under
    // that name would be misread.
    if (!report.format || report.format->formatTag != PCM || report.format->channels != 2 ||
        report.format->bitsPerSample != 16) {
        return {std::nullopt, "only 16-bit 2-channel PCM (ci16_le) is described"};
    }
    // The ordered JSON type keeps keys in the order they are added, which is the order they have
    // in the written file.
    nlohmann::ordered_json global;
    global["core:datatype"] = "ci16_le";
    global["core:sample_rate"] = report.format->sampleRate;
    global["core:version"] = "1.2.0";
    global["core:dataset"] = datasetName;
    nlohmann::ordered_json capture;
    capture["core:sample_start"] = 0;
    // Tells a SigMF reader how many bytes to skip before the first sample, so the WAV itself can
    // serve as the dataset; with data at offset 218, the value is 218.
    capture["core:header_bytes"] = report.data->offset;
    if (report.auxi && report.auxi->frequency) {
        capture["core:frequency"] = *report.auxi->frequency;
    }
    if (report.auxi && report.auxi->times) {
        // An all-zero start time fails isoTime as well, so an unrecorded start gives no datetime
        // key.
        if (std::optional<std::string> start = isoTime(report.auxi->times->start)) {
            capture["core:datetime"] = *start;
        }
    }
    nlohmann::ordered_json meta;
    meta["global"] = global;
    meta["captures"] = nlohmann::ordered_json::array({capture});
    // The list is written even though it is empty, as SigMF expects all three top-level keys.
    meta["annotations"] = nlohmann::ordered_json::array();
    return {meta, ""};
}

namespace {

// A path without a separator is returned whole. The metadata names its dataset by file name alone,
// so the pair can move to another directory together.
std::string fileNameOf(const std::string& path) {
    std::size_t separator = path.find_last_of(platform::directorySeparators());
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// A source whose length cannot be had becomes a cannotRead report, so the caller handles it like
// any other report.
wav::WaveReport inspect(platform::Source& source) {
    std::optional<std::uint64_t> size = source.length();
    if (!size) {
        wav::WaveReport unreadable;
        unreadable.problem = wav::ReadProblem::cannotRead;
        return unreadable;
    }
    return wav::readWave([&](std::uint64_t offset,
                             std::span<std::byte> buffer) { return source.readAt(offset, buffer); },
                         *size);
}

// Writes the metadata beside the file, complete or not at all; the line that says so.
std::string writeSigmf(const std::string& path, const wav::WaveReport& report,
                       platform::Source& source, platform::Disk& disk, bool& problem) {
    // A recording SigMF cannot describe here counts as a problem, so asking for metadata can turn
    // an otherwise good file's result into a failure.
    SigmfMeta sigmf = sigmfFor(report, fileNameOf(path));
    if (!sigmf.meta) {
        problem = true;
        return "  sigmf: not written, " + sigmf.reason + "\n";
    }
    std::string metaPath = sigmfPathFor(path);
    std::string text = sigmf.meta->dump(2) + "\n";
    platform::Created created = disk.createOutput(metaPath, source);
    // The steps stop at the first failure: commit is tried only after the whole text was written,
    // and its own result counts too.
    bool written = created.sink && created.sink->write(std::as_bytes(std::span{text})) &&
                   created.sink->commit();
    if (!written) {
        problem = true;
        return "  sigmf: " + metaPath + " could not be written\n";
    }
    return "  sigmf: " + metaPath + "\n";
}

constexpr std::string_view USAGE = "Usage: capwav-info [--sigmf] FILE...";

}  // namespace

// Returns 2 for a wrong command line, 1 if any file had a problem and 0 otherwise. All arguments
// are parsed before a file is opened, so an unknown option after several names stops the run
// before any work.
int runInfo(const std::vector<std::string>& arguments, std::ostream& out, platform::Disk& disk) {
    bool sigmf = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // After "--" everything is a file name, so "-- --sigmf" opens a file called "--sigmf".
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--sigmf") {
            sigmf = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            // A lone "-" does not come here: it is one character long and is taken as a file name.
            out << "Unknown option " << argument << "\n" << USAGE << std::endl;
            return 2;
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        out << USAGE << std::endl;
        return 2;
    }
    bool anyProblem = false;
    for (const std::string& path : files) {
        out << path << "\n";
        std::unique_ptr<platform::Source> source = disk.openInput(path);
        if (!source) {
            out << "  cannot be read" << std::endl;
            anyProblem = true;
            continue;
        }
        wav::WaveReport report = inspect(*source);
        Description description = describeWave(report);
        out << description.text;
        // The metadata line follows the description, and writeSigmf may raise description.problem,
        // so this must run before the flag is folded into anyProblem.
        if (sigmf && report.problem == wav::ReadProblem::none) {
            out << writeSigmf(path, report, *source, disk, description.problem);
        }
        // Flushing after each file shows its result before the next one is read.
        out << std::flush;
        anyProblem = anyProblem || description.problem;
    }
    return anyProblem ? 1 : 0;
}

}  // namespace info
