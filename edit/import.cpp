/*
 * Decides how a SigMF recording, a WAV or a raw capture is divided into outputs, which bytes of
 * the input each output takes, and what frequency, rate and times it carries. planImport settles
 * the rate first, then lays the input out as parts made of segments, and only then settles the
 * first part's frequency and start. Frequency, rate and start each travel with the place they came
 * from, so that an output's note can name it. Later parts fall back on the part before for what
 * their captures leave unsaid, so parts have to be planned in order. An input that cannot be
 * planned ends in a refusal that starts with its file name.
 */
#include "edit/import.h"

#include <cmath>

#include "interop/recorder_names.h"
#include "platform/paths.h"
#include "wav/little_endian.h"
#include "wav/wave_output.h"
#include "wav/wording.h"

namespace edit {
namespace {

using wav::Milliseconds;

// Where a value came from, as the line names it.
enum class From { option, file, name, fileTimes };

const char* fromText(From from) {
    switch (from) {
        case From::option:
            return "the option";
        case From::file:
            return "the file";
        case From::name:
            return "the name";
        case From::fileTimes:
            return "the file's times";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new source is added without its text.
    return "";
}

// A value paired with its source. The two are set together wherever a value is chosen, so the note
// cannot credit the wrong place.
template <typename T>
struct Sourced {
    T value;
    From from;
};

std::string fileName(const ImportInput& input) {
    return platform::fileNameOf(input.path);
}

Refusal refused(const ImportInput& input, const std::string& why) {
    return {fileName(input) + ": " + why};
}

// A number read from a file in whole hertz, half away from zero, when it is within `largest`;
// 0 is none.
std::optional<std::uint32_t> roundedHertz(double value, std::uint64_t largest, bool& outOfRange) {
    // Two kinds of empty result leave here: with outOfRange false the number counts as not given,
    // with it true the number was given but cannot be held. The flag is reset first, so a caller
    // may pass in one used before.
    outOfRange = false;
    // NaN would pass both comparisons further down, since each is false for it, and reach the
    // cast, which is undefined for it.
    if (!std::isfinite(value)) {
        outOfRange = true;
        return std::nullopt;
    }
    // 0.4 and -0.4 both round to zero and count as none; 0.5 becomes 1; -0.5 becomes -1 and is out
    // of range.
    double rounded = std::round(value);
    if (rounded == 0) {
        return std::nullopt;
    }
    if (rounded < 1 || rounded > static_cast<double>(largest)) {
        outOfRange = true;
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(rounded);
}

std::string hertzText(double value) {
    char text[40];
    // 17 significant digits tell any two doubles apart, so the message shows the file's number and
    // not a rounded one: 48000.5 prints as 48000.5. The longest such text, sign and exponent
    // included, fits the 40 bytes.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The kind of a WAV's samples, or why they cannot be imported.
platform::Expected<wav::SampleFormat, std::string> waveFormat(const wav::FormatChunk& f) {
    if (f.channels != 2) {
        return "it has " + std::to_string(f.channels) +
               (f.channels == 1 ? " channel, which is not I/Q" : " channels: I/Q has 2");
    }
    std::optional<wav::SampleFormat> format;
    // Tag 1 is integer PCM, where WAV keeps 8-bit samples unsigned and wider ones signed; tag 3 is
    // IEEE float. Any other tag leaves the format empty and is refused below.
    if (f.formatTag == 1) {
        format = f.bitsPerSample == 8    ? std::optional(wav::SampleFormat::unsigned8)
                 : f.bitsPerSample == 16 ? std::optional(wav::SampleFormat::signed16)
                 : f.bitsPerSample == 24 ? std::optional(wav::SampleFormat::signed24)
                 : f.bitsPerSample == 32 ? std::optional(wav::SampleFormat::signed32)
                                         : std::nullopt;
    } else if (f.formatTag == 3) {
        format = f.bitsPerSample == 32   ? std::optional(wav::SampleFormat::float32)
                 : f.bitsPerSample == 64 ? std::optional(wav::SampleFormat::float64)
                                         : std::nullopt;
    }
    // The frame size has to be exactly two packed samples, because byte ranges are later worked
    // out from the format alone. 24-bit samples make 6-byte frames; the same samples padded to
    // 8-byte frames are refused, as they would be read out of step.
    if (!format || f.blockAlign != 2 * wav::bytesPerSample(*format)) {
        return "its samples (tag " + std::to_string(f.formatTag) + ", " +
               std::to_string(f.bitsPerSample) + " bits, " + std::to_string(f.blockAlign) +
               "-byte frames) are of no kind that is imported";
    }
    return *format;
}

// A run of frames of the input, and what a SigMF capture says of it.
struct Segment {
    std::uint64_t offset = 0;  // in the input
    std::uint64_t frames = 0;
    // Once filled in by sigmfLayout, empty means that neither this capture nor one before it gives
    // a usable frequency.
    std::optional<std::uint32_t> frequency;
    std::optional<Milliseconds> datetime;
    std::uint64_t lostBefore = 0;  // frames the recorder counted but did not keep, before it
};

// One output: segments that follow each other in frequency and time.
struct Part {
    // In input order, but not always adjacent in bytes: the header bytes of a capture may lie
    // between two of them.
    std::vector<Segment> segments;
    std::uint64_t frames = 0;
    std::optional<std::uint32_t> frequency;  // the first its segments give
    std::optional<Milliseconds> start;       // from the first datetime its segments give
    std::uint64_t lostBefore = 0;            // frames lost between the part before and this one
};

struct Layout {
    // One format serves all the parts, since an input has a single kind of sample.
    wav::SampleFormat format = wav::SampleFormat::signed16;
    std::vector<Part> parts;
    std::uint64_t leftOut = 0;         // bytes after the last whole frame
    std::vector<std::string> remarks;  // for the first output
};

// floor(frames * 1000 / rate) ms, as every time of an edit is counted.
std::chrono::milliseconds framesBefore(std::uint64_t frames, std::uint32_t rate) {
    // Counting from the epoch and taking the time since it turns the instant back into a duration.
    // 1000 frames at 48000 Hz are 20.83 ms and give 20.
    return wav::instantAfterFrames(Milliseconds{}, frames, rate).time_since_epoch();
}

// "core:author and 2 annotations not carried"
std::string notCarriedText(const interop::SigmfMetadata& meta) {
    std::vector<std::string> names = meta.notCarried;
    if (meta.annotations > 0) {
        names.push_back(std::to_string(meta.annotations) +
                        (meta.annotations == 1 ? " annotation" : " annotations"));
    }
    if (names.empty()) {
        return "";
    }
    std::string text = names.front();
    for (std::size_t n = 1; n < names.size(); ++n) {
        // The last name is joined with "and", those before it with commas: three names read "a, b
        // and c".
        text += (n + 1 == names.size() ? " and " : ", ") + names[n];
    }
    return text + " not carried";
}

// `frequencyGiven`: --freq stands for a frequency the auxi cannot hold.
platform::Expected<Layout, Refusal> sigmfLayout(const ImportInput& input, std::uint32_t rate,
                                                bool frequencyGiven) {
    // The caller must have filled input.sigmf. The rate must not be zero, as frames are turned
    // into times with it.
    const interop::SigmfMetadata& meta = *input.sigmf;
    Layout layout;
    layout.format = meta.format;
    const std::uint64_t frameBytes = 2 * wav::bytesPerSample(meta.format);
    // Tested before the subtraction below, which is unsigned and would wrap to a huge length.
    if (meta.trailingBytes > input.dataLength) {
        return refused(input, "its data holds " + std::to_string(input.dataLength) +
                                  " bytes, fewer than its core:trailing_bytes");
    }
    const std::uint64_t end = input.dataLength - meta.trailingBytes;
    // Running total of capture header bytes up to and including the current capture. sampleStart
    // counts samples only, so these bytes have to be added to find a place in the data. With
    // 4-byte frames, headers of 100 and 50 bytes and a second capture at sample 1000, that
    // capture's samples begin at 150 + 4000 = 4150.
    std::uint64_t headers = 0;
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < meta.captures.size(); ++i) {
        const interop::SigmfCapture& capture = meta.captures[i];
        headers += capture.headerBytes;
        // The first segment holds the samples from the data's start, as its time counts them.
        std::uint64_t first = i == 0 ? 0 : capture.sampleStart;
        std::uint64_t begin = headers + first * frameBytes;
        std::string where = "captures[" + std::to_string(i) + "]";
        // Dividing the room that is left, instead of multiplying the frame count, keeps a huge
        // sampleStart from wrapping past the test. The product in begin may have wrapped by then,
        // but it is used only after this test has passed.
        if (headers > end || first > (end - headers) / frameBytes) {
            return refused(input, "its data holds " + std::to_string(input.dataLength) +
                                      " bytes, fewer than " + where + " needs");
        }
        Segment segment;
        segment.offset = input.dataOffset + begin;
        if (i + 1 < meta.captures.size()) {
            // A segment runs up to the next capture's first sample. If that lies before this
            // one's, the unsigned difference wraps to a huge count, which the next test refuses.
            segment.frames = meta.captures[i + 1].sampleStart - first;
            if (segment.frames > (end - begin) / frameBytes) {
                return refused(input, "its data holds " + std::to_string(input.dataLength) +
                                          " bytes, fewer than " + where + " needs");
            }
        } else {
            // The last capture has no successor to end it, so it takes all the whole frames up to
            // the trailing bytes; what remains is less than one frame.
            segment.frames = (end - begin) / frameBytes;
            layout.leftOut = (end - begin) % frameBytes;
        }
        // A frequency of 0 leaves the segment without one, like a missing field. One that does not
        // fit is let through when --freq is given, because the option then supplies the value in
        // its place.
        if (capture.frequency) {
            bool outOfRange = false;
            segment.frequency = roundedHertz(*capture.frequency, wav::MAX_FREQUENCY_HZ, outOfRange);
            if (outOfRange && !frequencyGiven) {
                return refused(input, where + ".core:frequency " + hertzText(*capture.frequency) +
                                          " Hz does not fit the auxi's 32 bits; give the "
                                          "frequency to record with --freq");
            }
        }
        // A capture that gives no frequency keeps the one before it.
        if (!segment.frequency && !segments.empty()) {
            segment.frequency = segments.back().frequency;
        }
        // Only the first segment can be moved here, since for the others sampleStart equals first.
        // With sampleStart 48000 at 48000 Hz and a datetime of 12:00:01, the first segment starts
        // at 12:00:00.
        if (capture.datetime) {
            // The instant of the segment's first frame: the first segment's is the data's sample 0.
            segment.datetime = *capture.datetime - framesBefore(capture.sampleStart - first, rate);
        }
        // The recorder's own count running ahead of the samples: it lost some before this one.
        if (i > 0 && capture.globalIndex && meta.captures[i - 1].globalIndex &&
            *capture.globalIndex > *meta.captures[i - 1].globalIndex) {
            // If the index moved on by 6000 while sampleStart moved on by 5000, then 1000 frames
            // were lost before this capture. A count that is equal or behind means no loss.
            std::uint64_t counted = *capture.globalIndex - *meta.captures[i - 1].globalIndex;
            std::uint64_t kept = capture.sampleStart - meta.captures[i - 1].sampleStart;
            if (counted > kept) {
                segment.lostBefore = counted - kept;
            }
        }
        segments.push_back(segment);
    }
    // Second pass: neighbouring segments are joined into parts, and a new part begins only where
    // one recording could not describe both sides.
    for (const Segment& segment : segments) {
        bool newPart = layout.parts.empty();
        if (!newPart) {
            const Part& part = layout.parts.back();
            // A change needs two known frequencies, so a segment or a part without one never
            // causes a split.
            bool frequencyChanges =
                segment.frequency && part.frequency && *segment.frequency != *part.frequency;
            bool timeJumps = false;
            if (segment.datetime && part.start) {
                // The segment is compared with where the whole part so far would end, not with the
                // segment before, so small drifts add up. A part from 12:00:00 with 480000 frames
                // at 48000 Hz expects 12:00:10: a segment dated 12:00:11.000 still joins, one
                // dated 12:00:11.001 starts a new part.
                Milliseconds expected = wav::instantAfterFrames(*part.start, part.frames, rate);
                std::int64_t apart = (*segment.datetime - expected).count();
                timeJumps = apart > 1000 || apart < -1000;
            }
            // Lost frames split even when the times agree within the second, as joining across the
            // gap would shift everything after it.
            newPart = frequencyChanges || timeJumps || segment.lostBefore > 0;
        }
        if (newPart) {
            layout.parts.emplace_back();
            layout.parts.back().lostBefore = segment.lostBefore;
        }
        Part& part = layout.parts.back();
        if (!part.frequency) {
            part.frequency = segment.frequency;
        }
        if (!part.start && segment.datetime) {
            // The datetime may belong to a later segment, so it is moved back by the frames the
            // part already holds. This has to happen before the segment's own frames are added
            // below.
            part.start = *segment.datetime - framesBefore(part.frames, rate);
        }
        part.frames += segment.frames;
        part.segments.push_back(segment);
    }
    if (std::string text = notCarriedText(meta); !text.empty()) {
        layout.remarks.push_back(text);
    }
    return layout;
}

// One part holding all the whole frames of `bytes` bytes at `offset`.
Part wholePart(std::uint64_t offset, std::uint64_t bytes, std::uint64_t frameBytes,
               std::uint64_t& leftOut) {
    // 1003 bytes of 4-byte frames give 250 frames and 3 bytes left out. Frequency and start stay
    // empty here; planImport finds them elsewhere.
    Part part;
    part.frames = bytes / frameBytes;
    leftOut = bytes % frameBytes;
    part.segments.push_back({offset, part.frames, std::nullopt, std::nullopt});
    return part;
}

// "frequency, rate and start from the name (local time, UTC+01:00)"; groups in order, each of
// the values that came from one place.
std::string sourcesText(const std::vector<std::pair<const char*, From>>& values,
                        const std::string& nameNote) {
    std::string text;
    // Marks values already named in an earlier group. Frequency and start from the option with the
    // rate from the file give "frequency and start from the option, rate from the file".
    std::vector<bool> said(values.size(), false);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (said[i]) {
            continue;
        }
        std::vector<std::string> names = {values[i].first};
        for (std::size_t j = i + 1; j < values.size(); ++j) {
            if (!said[j] && values[j].second == values[i].second) {
                names.emplace_back(values[j].first);
                said[j] = true;
            }
        }
        std::string group = names.front();
        for (std::size_t n = 1; n < names.size(); ++n) {
            group += (n + 1 == names.size() ? " and " : ", ") + names[n];
        }
        text += (text.empty() ? "" : ", ") + group + " from " + fromText(values[i].second);
        if (values[i].second == From::name && !nameNote.empty()) {
            text += " (" + nameNote + ")";
        }
    }
    return text;
}

}  // namespace

std::optional<wav::SampleFormat> typeNamed(std::string_view name) {
    // These short names are matched first because SigMF spells its signed integers differently, as
    // in ci16_le; anything else is left to the SigMF lookup, and its empty result means an unknown
    // name.
    if (name == "cs8") {
        return wav::SampleFormat::signed8;
    }
    if (name == "cs16") {
        return wav::SampleFormat::signed16;
    }
    if (name == "cf32") {
        return wav::SampleFormat::float32;
    }
    return interop::sigmfDatatype(name);  // cu8 among them
}

// Frequency and rate are sought in the option, the file and then the name; the start goes on to
// the file's times, so it is never missing. The caller must have set input.sigmf for a SigMF
// recording, and input.recording with its format and data chunks for a WAV.
Planned planImport(const ImportInput& input, const ImportOptions& options, const ZoneRules& zone) {
    interop::NameValues named = interop::valuesFromName(fileName(input));
    const bool twoReal = input.kind == ImportKind::sigmf && input.sigmf->twoRealChannels;
    // An absent --type also differs from the format, so this refuses both a missing and a
    // mismatched type. For ri16_le the message asks for --type ci16_le.
    if (twoReal && options.type != input.sigmf->format) {
        return refused(input, "global.core:datatype " + input.sigmf->datatype +
                                  " has 2 real channels: give --type c" +
                                  input.sigmf->datatype.substr(1) + " if they are I and Q");
    }
    // Refused and not ignored, so that nobody believes the type overrode what the file says.
    if (options.type && input.kind != ImportKind::raw && !twoReal) {
        return refused(input, "--type is for a raw capture, and this file gives its own samples");
    }
    // Two tokens of the name that could each be the frequency or the rate give neither.
    const std::string ambiguous =
        named.ambiguous.empty()
            ? ""
            : fileName(input) + ": in its name, " + named.ambiguous +
                  " could each be the frequency or the rate: give --freq and --rate";

    // The rate comes first: a SigMF recording's times are counted in its frames.
    std::optional<Sourced<std::uint32_t>> rate;
    if (options.rate) {
        rate = Sourced<std::uint32_t>{*options.rate, From::option};
    } else if (input.kind == ImportKind::sigmf && input.sigmf->sampleRate) {
        bool outOfRange = false;
        double given = *input.sigmf->sampleRate;
        std::optional<std::uint32_t> whole =
            roundedHertz(given, wav::MAX_SAMPLE_RATE_HZ, outOfRange);
        // Unlike a frequency, a rate is not rounded, since every time is counted with it: 48000.5
        // would round to 48001 and is refused. Such a rate does not fall through to the one in the
        // name.
        if (!whole || *whole != given) {
            return refused(input, "global.core:sample_rate " + hertzText(given) +
                                      " is not a whole number of hertz from 1 to 1073741823: "
                                      "give the rate with --rate");
        }
        rate = Sourced<std::uint32_t>{*whole, From::file};
    } else if (input.kind == ImportKind::wave && input.recording->rate() != 0) {
        if (input.recording->rate() > wav::MAX_SAMPLE_RATE_HZ) {
            return refused(input, "its rate of " + std::to_string(input.recording->rate()) +
                                      " Hz is above 1073741823 Hz: give the rate with --rate");
        }
        rate = Sourced<std::uint32_t>{input.recording->rate(), From::file};
    } else if (named.rate) {
        rate = Sourced<std::uint32_t>{*named.rate, From::name};
    }
    if (!rate) {
        // Doubt about the name matters only now that neither the option nor the file has given a
        // rate. The text already starts with the file name, so it is not passed through refused().
        if (!ambiguous.empty()) {
            return Refusal{ambiguous};
        }
        return refused(input, "no sample rate in the file or its name: give it with --rate");
    }

    Layout layout;
    // Set only by a WAV; a SigMF recording keeps its frequency and start in its parts, and a raw
    // capture has none of its own.
    std::optional<std::uint32_t> fileFrequency;
    std::optional<Milliseconds> fileStart;
    switch (input.kind) {
        case ImportKind::sigmf: {
            platform::Expected<Layout, Refusal> laid =
                sigmfLayout(input, rate->value, options.frequency.has_value());
            if (!laid) {
                return laid.error();
            }
            layout = std::move(*laid);
            break;
        }
        case ImportKind::wave: {
            const wav::Recording& recording = *input.recording;
            platform::Expected<wav::SampleFormat, std::string> format =
                waveFormat(*recording.report.format);
            if (!format) {
                return refused(input, format.error());
            }
            layout.format = *format;
            layout.parts.push_back(wholePart(recording.report.data->offset,
                                             recording.report.data->there(), recording.frameSize(),
                                             layout.leftOut));
            fileFrequency = recording.centreFrequency();
            // Zero counts as not given, which lets the name supply the frequency.
            if (fileFrequency == 0u) {
                fileFrequency.reset();
            }
            fileStart = recording.start();
            if (recording.hasXmlAuxi()) {
                layout.remarks.push_back("XML auxi left out");
            }
            break;
        }
        case ImportKind::raw: {
            layout.format = options.type.value_or(
                named.format.value_or(wav::formatForExtension(fileName(input))));
            // Only the extensions of sample kinds say what a raw capture holds; for any other
            // name 16-bit is a guess, and the user has no schedule to say otherwise.
            std::string extension = fileName(input);
            // Without a dot, rfind gives npos and adding 1 wraps to 0, so the whole name is taken
            // as the extension. For a name that ends in a dot the result is empty.
            extension = extension.substr(std::min(extension.size(), extension.rfind('.') + 1));
            for (char& c : extension) {
                c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
            // A result of signed16 from formatForExtension can also be its answer for an unknown
            // extension, so cs16 is tested by itself to avoid a needless remark.
            bool known = options.type || named.format || extension == "cs16" ||
                         wav::formatForExtension(fileName(input)) != wav::SampleFormat::signed16;
            if (!known) {
                layout.remarks.push_back("samples read as cs16: give --type if they are not");
            }
            layout.parts.push_back(wholePart(input.dataOffset, input.dataLength,
                                             2 * wav::bytesPerSample(layout.format),
                                             layout.leftOut));
            break;
        }
    }
    const std::size_t count = layout.parts.size();
    // The option would reach only the first part, as later ones take their frequency from their
    // captures or from the part before. --start is refused for the same reason, while --rate is
    // fine because all parts share it.
    if (count > 1 && options.frequency) {
        return refused(input, "--freq is for one recording, and its captures make " +
                                  std::to_string(count) + " parts");
    }
    if (count > 1 && options.start) {
        return refused(input, "--start is for one recording, and its captures make " +
                                  std::to_string(count) + " parts");
    }

    // The first part's frequency and start: the option, the file, the name, the file's times.
    Part& lead = layout.parts.front();
    std::optional<Sourced<std::uint32_t>> frequency;
    if (options.frequency) {
        frequency = Sourced<std::uint32_t>{*options.frequency, From::option};
    } else if (lead.frequency || fileFrequency) {
        // At most one of the two is set: the part's by a SigMF recording, the other by a WAV.
        frequency =
            Sourced<std::uint32_t>{lead.frequency ? *lead.frequency : *fileFrequency, From::file};
    } else if (named.frequency) {
        frequency = Sourced<std::uint32_t>{*named.frequency, From::name};
    }
    if (!frequency) {
        if (!ambiguous.empty()) {
            return Refusal{ambiguous};
        }
        return refused(input, "no centre frequency in the file or its name: give it with --freq");
    }
    std::optional<Sourced<Milliseconds>> start;
    std::string nameNote;
    if (options.start) {
        start = Sourced<Milliseconds>{*options.start, From::option};
    } else if (lead.start || fileStart) {
        start = Sourced<Milliseconds>{lead.start ? *lead.start : *fileStart, From::file};
    } else if (named.start) {
        start = Sourced<Milliseconds>{*named.start, From::name};
    } else if (named.localStart) {
        const platform::WallClock& clock = named.localStart->clock;
        std::int32_t offset = 0;
        if (options.utcOffset) {
            // A given offset replaces the zone rules entirely, so a time that this machine's zone
            // skips is then accepted.
            offset = *options.utcOffset;
        } else {
            std::vector<std::int32_t> offsets = zone(clock);
            if (offsets.empty()) {
                char shown[40];
                std::snprintf(shown, sizeof shown, "%04d-%02u-%02u %02u:%02u:%02u", clock.year,
                              clock.month, clock.day, clock.hour, clock.minute, clock.second);
                return refused(input, std::string("the local time in its name, ") + shown +
                                          ", does not occur in this machine's zone (the clocks "
                                          "were put forward): give --start or --utc-offset");
            }
            offset = offsets.front();  // the earlier where the clocks were set back
        }
        std::optional<Milliseconds> local = wav::instantOf(clock, named.localStart->milliseconds);
        // The offset is what local time is ahead of UTC, so it is taken away: 14:00 in the name
        // with an offset of 60 minutes is 13:00 UTC.
        start = Sourced<Milliseconds>{*local - std::chrono::minutes{offset}, From::name};
        // Set on this path alone, so a non-empty note also tells the check below that --utc-offset
        // was used.
        nameNote = "local time, " + wav::utcOffsetText(offset);
    } else {
        // The duration is reckoned from the output's 4-byte frames, not from the input's sample
        // size, so it is the same for every input format.
        double duration = wav::captureDurationSeconds(lead.frames * 4, rate->value);
        start = Sourced<Milliseconds>{
            wav::recordingStart(input.times.created, input.times.modified, duration),
            From::fileTimes};
    }
    if (options.utcOffset && nameNote.empty()) {
        return refused(input,
                       "--utc-offset is for a local time read from a name, and its start "
                       "is not one");
    }

    // The outputs' names: OUT or the default, in parts where there are several.
    std::string single = options.output.value_or(
        input.kind == ImportKind::sigmf
            ? input.outputBase + (input.sigmf->dataset ? ".imported.wav" : ".wav")
        : input.kind == ImportKind::wave ? platform::besidePath(input.path, ".imported.wav")
                                         : input.path + ".wav");
    // Size of a frame in the input; the output's frames are 4 bytes whatever this is.
    const std::uint64_t frameBytes = 2 * wav::bytesPerSample(layout.format);
    Plan plan;
    std::optional<Milliseconds> previousStart;
    std::uint64_t previousFrames = 0;
    std::optional<std::uint32_t> previousFrequency;
    for (std::size_t k = 0; k < count; ++k) {
        const Part& part = layout.parts[k];
        Sourced<std::uint32_t> partFrequency = *frequency;
        Sourced<Milliseconds> partStart = *start;
        if (k > 0) {
            // The previous values are always set here, since the first pass of the loop stores
            // them. If the part before began at 12:00:00 with 480000 frames at 48000 Hz and 48000
            // were lost after it, a part without a datetime starts at 12:00:11.
            partFrequency = {part.frequency.value_or(*previousFrequency), From::file};
            // Where no datetime says, the part starts where the one before ends, the frames lost
            // having taken their time.
            partStart = {part.start.value_or(wav::instantAfterFrames(
                             *previousStart, previousFrames + part.lostBefore, rate->value)),
                         From::file};
        }
        wav::RecordingTimes times{
            wav::toSystemTime(partStart.value),
            wav::toSystemTime(wav::instantAfterFrames(partStart.value, part.frames, rate->value))};
        std::vector<std::uint8_t> auxi = wav::buildAuxiInfo(times, partFrequency.value);
        if (input.kind == ImportKind::wave && input.recording->hasBinaryAuxi()) {
            // The input's own auxi, with the times and the frequency made right.
            auxi = wav::auxiWithTimes(*input.recording->auxi, times);
            wav::setAuxiCentre(auxi, partFrequency.value);
        }
        std::vector<std::uint8_t> format = wav::formatBody(rate->value);
        const wav::HeaderChunk chunks[] = {{"fmt ", format}, {"auxi", auxi}};
        std::string path = single;
        // The part's ending is put on a name given with -o as well as on the default, or the parts
        // would all be written to one path.
        if (count > 1) {
            std::string ending = ".";
            ending += partName(k + 1, count);
            ending += ".wav";
            path = platform::besidePath(single, ending);
        }
        wav::PlannedOutput output = wav::plannedWith(path, chunks, part.frames, 4);
        for (const Segment& segment : part.segments) {
            // Each segment becomes its own range of input 0, which is how capture header bytes
            // between segments are skipped. Lengths are in input bytes: 1000 frames of cf32 are
            // 8000 bytes here and 4000 in the output.
            output.ranges.push_back(
                {0, segment.offset, segment.frames * frameBytes, layout.format});
        }
        output.auxi = wav::AuxiNote::times;
        output.times = times;
        // The values themselves, so that a name read the wrong way shows.
        std::string note = "; " + std::to_string(partFrequency.value) + " Hz, " +
                           std::to_string(rate->value) + " Hz, " +
                           sourcesText({{"frequency", partFrequency.from},
                                        {"rate", rate->from},
                                        {"start", partStart.from}},
                                       partStart.from == From::name ? nameNote : "");
        std::string remarks;
        // The leftover bytes lie at the end of the data, so the last part mentions them; remarks
        // about the whole input go to the first. A single output carries both.
        if (k + 1 == count && layout.leftOut > 0) {
            remarks += ", " + wav::bytesLeftOut(layout.leftOut);
        }
        if (k == 0) {
            for (const std::string& remark : layout.remarks) {
                remarks += ", " + remark;
            }
        }
        // Never true for the first part, because losses are counted only between two captures.
        if (part.lostBefore > 0) {
            remarks += ", " + std::to_string(part.lostBefore) + " samples lost before part " +
                       std::to_string(k + 1);
        }
        plan.push_back({std::move(output), note, remarks});
        // Stored from the values this part ended up with, not from its optional fields, so a gap
        // in the captures carries over any number of parts.
        previousStart = partStart.value;
        previousFrames = part.frames;
        previousFrequency = partFrequency.value;
    }
    return plan;
}

}  // namespace edit
