/*
 * Turns a parsed WaveReport into indented text lines and a list of the problems among them.
 * describeWave makes one Description and passes it by reference from helper to helper; each
 * appends to it, so the order of the calls is the order of the lines. Lines that name a problem go
 * through problemLine, which keeps the text, the list and the flag in step. A report that could
 * not be read, or is no WAVE, ends after one such line. The frame count is set along with the
 * duration line, and describeJson later builds on it.
 */
#include "info/describe.h"

#include <cstdio>
#include <ostream>
#include <string_view>

#include "schedule/number.h"

namespace info {
namespace {

constexpr std::uint16_t PCM = 1;
constexpr std::uint16_t IEEE_FLOAT = 3;

std::string hertz(std::uint32_t hz) {
    // Dividing by the double 1e6 keeps the fraction that integer division would drop: 7100000 Hz
    // becomes 7.1 MHz.
    return std::to_string(hz) + " Hz (" + schedule::formatGeneral(hz / 1e6) + " MHz)";
}

// Equality with a default SystemTime stands for a time that was not recorded. timeLine asks this
// before it tries isoTime, so an unset time and an invalid one get different words.
bool isZero(const wav::SystemTime& time) {
    return time == wav::SystemTime{};
}

std::string timeLine(const char* name, const wav::SystemTime& time) {
    if (isZero(time)) {
        return std::string(name) + ": not recorded\n";
    }
    std::optional<std::string> iso = wav::isoTime(time);
    return std::string(name) + ": " + (iso ? *iso : "not a valid time") + "\n";
}

// Whole seconds and milliseconds of `frames` at `rate`, truncated as capwav records stop times.
std::string seconds(std::uint64_t frames, std::uint32_t rate) {
    // The rate must not be zero, which describeData checks before it calls. The remainder is below
    // a 32-bit rate, so its product with 1000 fits 64 bits, and multiplying before dividing keeps
    // the milliseconds. For 100001 frames at 48000: 2 whole seconds, 4001 frames left, 4001 * 1000
    // / 48000 = 83, so "2.083 s".
    std::uint64_t whole = frames / rate;
    std::uint64_t milliseconds = frames % rate * 1000 / rate;
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(milliseconds));
    return std::to_string(whole) + fraction + " s";
}

std::string formatLine(const wav::FormatChunk& format) {
    return "format: " + formatName(format.formatTag) + (format.extensible ? " (extensible)" : "") +
           ", " + std::to_string(format.channels) +
           (format.channels == 1 ? " channel, " : " channels, ") +
           std::to_string(format.bitsPerSample) + " bits, " + std::to_string(format.sampleRate) +
           " Hz\n";
}

// A line of the block that names a problem.
void problemLine(Description& out, const std::string& line) {
    // The indent and line end go into the text only. The bare line in the list is what the JSON's
    // problems key repeats.
    out.text += "  " + line + "\n";
    out.problems.push_back(line);
    out.problem = true;
}

// The order of the tests matters: XML is asked for before the times, or XML text without times
// would be called too short. XML adds no problem, while a missing or short chunk does.
void describeAuxi(const std::optional<wav::AuxiChunk>& auxi, Description& out) {
    if (!auxi) {
        problemLine(out, "auxi: none, so no centre frequency or times");
    } else if (auxi->isXml) {
        out.text += "  auxi: XML text of " + std::to_string(auxi->size) +
                    " bytes; no times or frequency read from it\n";
    } else if (!auxi->times) {
        problemLine(out, "auxi: " + std::to_string(auxi->size) +
                             " bytes, too short for times and frequency");
    } else {
        // The frequency is dereferenced on the strength of times alone, so a report that sets
        // times has to set the frequency too.
        out.text += "  centre frequency: " + hertz(*auxi->frequency) + "\n";
        // A second frequency equal to the first adds no line.
        if (auxi->secondFrequency && *auxi->secondFrequency != *auxi->frequency) {
            out.text += "  second frequency: " + hertz(*auxi->secondFrequency) + "\n";
        }
        out.text += "  " + timeLine("start", auxi->times->start);
        out.text += "  " + timeLine("stop", auxi->times->stop);
    }
}

// Why a header fell short of its data: a 32-bit size that wrapped past 4 GiB leaves a whole
// multiple of 2^32 unsaid; a size capped at its largest value or never written leaves any amount.
std::string whyOutgrown(const wav::DataChunk& data) {
    // A size of 5368709120 bytes wraps to 1073741824 in 32 bits and leaves 4294967296 beyond,
    // remainder 0. With 1000 bytes beyond, the remainder is 1000 and the other wording is chosen.
    // Zero would also count as wrapped, so this is called only where beyond is above 0.
    return data.beyond % (std::uint64_t{1} << 32) == 0 ? "the size wrapped past 4 GiB"
                                                       : "the size was never written, or capped";
}

// Writes the duration first, then one of four verdicts: outgrown, streamed, truncated or complete.
// The first two return early, so the truncation test and the stray line never see them.
void describeData(const wav::WaveReport& report, Description& out) {
    if (!report.data) {
        problemLine(out, "data: none");
        return;
    }
    const wav::DataChunk& data = *report.data;
    // A writer to a pipe cannot come back for the sizes, and leaves them at their largest.
    const bool streamed = report.container == wav::Container::riff && data.declared == 0xFFFFFFFF &&
                          data.present < data.declared;
    // Both values are divisors, so a zero in either leaves out the duration and the frame count. A
    // truncated file is counted by its declared size: 4000 bytes declared and 1000 present, at 4
    // bytes a frame, give 1000 frames.
    if (report.format && report.format->blockAlign > 0 && report.format->sampleRate > 0) {
        // The recording as declared, or as it really runs where it outgrew its header.
        std::uint64_t frames = (data.beyond > 0 ? data.there()
                                : streamed      ? data.present
                                                : data.declared) /
                               report.format->blockAlign;
        out.text += "  duration: " + seconds(frames, report.format->sampleRate) + ", " +
                    std::to_string(frames) + " frames\n";
        out.frames = frames;
    }
    if (data.beyond > 0) {
        problemLine(out, "data: " + std::to_string(data.declared) + " bytes declared at offset " +
                             std::to_string(data.offset) + ", but " + std::to_string(data.there()) +
                             " bytes there: " + whyOutgrown(data));
        return;
    }
    // This has to come before the truncation test below, which a streamed file would pass as well,
    // since it too holds fewer bytes than declared.
    if (streamed) {
        problemLine(out, "data: size unknown (written as a stream), " +
                             std::to_string(data.present) + " bytes at offset " +
                             std::to_string(data.offset));
        return;
    }
    const std::string declared = "data: " + std::to_string(data.declared) + " bytes at offset " +
                                 std::to_string(data.offset);
    if (data.present < data.declared) {
        problemLine(out, declared + ", truncated, " + std::to_string(data.present) + " of " +
                             std::to_string(data.declared) + " bytes present");
    } else {
        out.text += "  " + declared + ", complete\n";
    }
    // Written straight to the text and not through problemLine, so stray bytes alone do not mark
    // the recording as having a problem.
    if (data.stray > 0) {
        out.text += "  after the data: " + std::to_string(data.stray) +
                    " stray bytes, fewer than a frame, not counted\n";
    }
}

// An ordinary audio file (one channel, or a LIST INFO and no auxi, as demod writes): no I/Q
// recording, so no centre frequency or times to miss.
bool isAudio(const wav::WaveReport& report) {
    // Any auxi chunk rules audio out, even with one channel. Two channels with neither auxi nor
    // INFO texts count as I/Q, and the absent auxi is then reported.
    return report.format && !report.auxi && (report.format->channels == 1 || !report.info.empty());
}

void describeInfo(const wav::WaveReport& report, Description& out) {
    for (const wav::InfoText& info : report.info) {
        // An id outside these four is shown as it stands, so its text still appears.
        const std::string name = info.id == "ICRD"   ? "created"
                                 : info.id == "ICMT" ? "comment"
                                 : info.id == "ISFT" ? "software"
                                 : info.id == "INAM" ? "title"
                                                     : info.id;
        out.text += "  " + name + ": " + info.text + "\n";
    }
}

}  // namespace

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

std::string containerName(wav::Container container) {
    return container == wav::Container::rf64 ? "RF64/WAVE" : "RIFF/WAVE";
}

Description describeWave(const wav::WaveReport& report) {
    Description out;
    if (report.problem == wav::ReadProblem::cannotRead) {
        problemLine(out, "cannot be read");
        return out;
    }
    if (report.problem == wav::ReadProblem::notWave) {
        problemLine(out, "not a RIFF/RF64 WAVE file");
        return out;
    }
    out.text += "  container: " + containerName(report.container) + "\n";
    if (report.format) {
        out.text += "  " + formatLine(*report.format);
    } else {
        // A missing format does not end the description: auxi and data are still reported, only
        // without a duration.
        problemLine(out, "format: none");
    }
    // Audio must bypass describeAuxi, which would record the absent auxi chunk as a problem.
    if (isAudio(report)) {
        out.text += "  audio: not an I/Q recording, so no centre frequency\n";
        describeInfo(report, out);
    } else {
        describeAuxi(report.auxi, out);
    }
    describeData(report, out);
    return out;
}

}  // namespace info
