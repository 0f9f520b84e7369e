/*
 * Finds where an input's I/Q frames lie and groups them into parts, refusing where the data is
 * shorter than its metadata needs. layoutOf picks one of three ways by the kind of input. A WAV
 * and a raw capture each become a single part through wholePart, which needs the layout's format
 * set first. A SigMF recording takes two passes: captures become checked segments, then segments
 * that agree in frequency and time are joined into parts. The text and rounding helpers at the end
 * also serve the import's plan.
 */
#include "edit/plan/import_layout.h"

#include <cmath>

#include "platform/paths.h"
#include "platform/text.h"
#include "wav/wave_output.h"

namespace edit {
namespace {

using wav::Milliseconds;

// The kind of a WAV's samples, or why they cannot be imported.
platform::Expected<wav::SampleFormat, std::string> waveFormat(const wav::FormatChunk& f) {
    if (f.channels != 2) {
        return "it has " + std::to_string(f.channels) +
               (f.channels == 1 ? " channel, which is not I/Q" : " channels: I/Q has 2");
    }
    std::optional<wav::SampleFormat> format;
    // Tag 1 is integer PCM and tag 3 IEEE float. In a WAV, 8-bit PCM is unsigned and the wider
    // sizes are signed.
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
    // The frame size must be exactly two packed samples: 24-bit samples stored in 4 bytes each
    // give 8-byte frames instead of 6 and are refused, as reading them packed would misalign every
    // frame after the first.
    if (!format || f.blockAlign != 2 * wav::bytesPerSample(*format)) {
        return "its samples (tag " + std::to_string(f.formatTag) + ", " +
               std::to_string(f.bitsPerSample) + " bits, " + std::to_string(f.blockAlign) +
               "-byte frames) are of no kind that is imported";
    }
    return *format;
}

// floor(frames * 1000 / rate) ms, as every time of an edit is counted.
std::chrono::milliseconds framesBefore(std::uint64_t frames, std::uint32_t rate) {
    // Counting from the epoch makes the rounding the same as instantAfterFrames gives elsewhere:
    // 1500 frames at 48000 Hz are 31 ms, not 31.25.
    return wav::instantAfterFrames(Milliseconds{}, frames, rate).time_since_epoch();
}

// "core:author and 2 annotations not carried"
std::string notCarriedText(const interop::SigmfMetadata& meta) {
    std::vector<std::string> names = meta.notCarried;
    if (meta.annotations > 0) {
        names.push_back(std::to_string(meta.annotations) +
                        (meta.annotations == 1 ? " annotation" : " annotations"));
    }
    return names.empty() ? "" : listed(names) + " not carried";
}

// `frequencyGiven`: --freq stands for a frequency the auxi cannot hold.
platform::Expected<Layout, Refusal> sigmfLayout(const ImportInput& input, std::uint32_t rate,
                                                bool frequencyGiven) {
    const interop::SigmfMetadata& meta = *input.sigmf;
    Layout layout;
    layout.format = meta.format;
    const std::uint64_t frameBytes = 2 * wav::bytesPerSample(meta.format);
    // Must come before the subtraction below, which is unsigned and would wrap to a huge length.
    if (meta.trailingBytes > input.dataLength) {
        return refusalAbout(input.path, "its data holds " + std::to_string(input.dataLength) +
                                            " bytes, fewer than its core:trailing_bytes");
    }
    const std::uint64_t end = input.dataLength - meta.trailingBytes;
    std::uint64_t headers = 0;
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < meta.captures.size(); ++i) {
        const interop::SigmfCapture& capture = meta.captures[i];
        // Header bytes lie in the data but are not counted by sampleStart, so those of all
        // captures so far are added up. With 4-byte frames, two captures of 512 header bytes each
        // and a second sampleStart of 1000, the second begins at 1024 + 4000 = 5024.
        headers += capture.headerBytes;
        // The first segment holds the samples from the data's start, as its time counts them.
        std::uint64_t first = i == 0 ? 0 : capture.sampleStart;
        std::uint64_t begin = headers + first * frameBytes;
        std::string where = "captures[" + std::to_string(i) + "]";
        // Dividing the room left, rather than multiplying `first`, keeps a huge sampleStart from
        // wrapping past the test. `begin` is used only after this passes, and `headers > end` is
        // tested first so that the subtraction holds.
        if (headers > end || first > (end - headers) / frameBytes) {
            return refusalAbout(input.path, "its data holds " + std::to_string(input.dataLength) +
                                                " bytes, fewer than " + where + " needs");
        }
        Segment segment;
        segment.offset = input.dataOffset + begin;
        if (i + 1 < meta.captures.size()) {
            // A capture runs up to the next one's sampleStart. Were that one smaller, the unsigned
            // difference would wrap to a huge count, which the test below refuses.
            segment.frames = meta.captures[i + 1].sampleStart - first;
            if (segment.frames > (end - begin) / frameBytes) {
                return refusalAbout(input.path, "its data holds " +
                                                    std::to_string(input.dataLength) +
                                                    " bytes, fewer than " + where + " needs");
            }
        } else {
            // The last capture takes what remains before the trailing bytes; a rest too short for
            // a frame is reported as left out.
            segment.frames = (end - begin) / frameBytes;
            layout.leftOut = (end - begin) % frameBytes;
        }
        if (capture.frequency) {
            // Both an out-of-range value and a 0 end up as no frequency, but only the first is
            // refused, and only without --freq.
            auto hertz = roundedHertz(*capture.frequency, wav::MAX_FREQUENCY_HZ);
            segment.frequency = hertz.value_or(std::nullopt);
            if (!hertz && !frequencyGiven) {
                return refusalAbout(input.path, where + ".core:frequency " +
                                                    hertzText(*capture.frequency) +
                                                    " Hz does not fit the auxi's 32 bits; give the "
                                                    "frequency to record with --freq");
            }
        }
        // A capture that gives no frequency keeps the one before it.
        if (!segment.frequency && !segments.empty()) {
            segment.frequency = segments.back().frequency;
        }
        // This shifts only a first capture that starts late: with sampleStart 48000 at 48000 Hz,
        // its datetime is moved back 1000 ms. For later captures the difference is 0.
        if (capture.datetime) {
            // The instant of the segment's first frame: the first segment's is the data's sample 0.
            segment.datetime = *capture.datetime - framesBefore(capture.sampleStart - first, rate);
        }
        // The recorder's own count running ahead of the samples: it lost some before this one.
        if (i > 0 && capture.globalIndex && meta.captures[i - 1].globalIndex &&
            *capture.globalIndex > *meta.captures[i - 1].globalIndex) {
            // Only neighbouring captures are compared, so a loss is counted once. Indices 0 and
            // 150000 with sample starts 0 and 100000 give 150000 counted, 100000 kept and 50000
            // lost. A count that falls short of the samples is not a loss.
            std::uint64_t counted = *capture.globalIndex - *meta.captures[i - 1].globalIndex;
            std::uint64_t kept = capture.sampleStart - meta.captures[i - 1].sampleStart;
            if (counted > kept) {
                segment.lostBefore = counted - kept;
            }
        }
        segments.push_back(segment);
    }
    for (const Segment& segment : segments) {
        bool newPart = layout.parts.empty();
        if (!newPart) {
            const Part& part = layout.parts.back();
            // An unknown frequency on either side is no change, so segments before the first known
            // one stay in the same part.
            bool frequencyChanges =
                segment.frequency && part.frequency && *segment.frequency != *part.frequency;
            bool timeJumps = false;
            if (segment.datetime && part.start) {
                // The expected time is reckoned from the part's start, not from the previous
                // segment, so small drifts add up until they pass the limit. Exactly 1000 ms
                // either way still joins.
                Milliseconds expected = wav::instantAfterFrames(*part.start, part.frames, rate);
                std::int64_t apart = (*segment.datetime - expected).count();
                timeJumps = apart > 1000 || apart < -1000;
            }
            // Any loss splits, even of one frame, because the frames of a part are timed as if
            // they ran without a gap.
            newPart = frequencyChanges || timeJumps || segment.lostBefore > 0;
        }
        if (newPart) {
            layout.parts.emplace_back();
            layout.parts.back().lostBefore = segment.lostBefore;
        }
        // Taken afresh after emplace_back, which may move the parts and leave earlier references
        // dangling.
        Part& part = layout.parts.back();
        if (!part.frequency) {
            part.frequency = segment.frequency;
        }
        // Must run before the segment's frames are added, as it steps back over those already in
        // the part: after 96000 undated frames at 48000 Hz, a segment dated T puts the part's
        // start at T less 2000 ms.
        if (!part.start && segment.datetime) {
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
// One part holding all the whole frames of `bytes` bytes at `offset`; the bytes after them left
// out.
void wholePart(Layout& layout, std::uint64_t offset, std::uint64_t bytes) {
    // `layout.format` must already be set, as it decides the frame size: 1003 bytes of cu8 make
    // 501 frames and leave out 1 byte.
    const std::uint64_t frameBytes = 2 * wav::bytesPerSample(layout.format);
    Part part;
    part.frames = bytes / frameBytes;
    layout.leftOut = bytes % frameBytes;
    part.segments.push_back({offset, part.frames, std::nullopt, std::nullopt});
    layout.parts.push_back(std::move(part));
}

// A WAV's samples: a part of all its whole frames, and what its auxi says.
platform::Expected<Layout, Refusal> waveLayout(const ImportInput& input) {
    // The format and data chunks are dereferenced without a test, so the recording must have been
    // read with both.
    const wav::Recording& recording = *input.recording;
    platform::Expected<wav::SampleFormat, std::string> format =
        waveFormat(*recording.report.format);
    if (!format) {
        return refusalAbout(input.path, format.error());
    }
    Layout layout;
    layout.format = *format;
    wholePart(layout, recording.report.data->offset, recording.report.data->there());
    layout.fileFrequency = recording.centreFrequency();
    // A centre of 0 is taken as not given, so that frequencyOf can go on to the name.
    if (layout.fileFrequency == 0u) {
        layout.fileFrequency.reset();
    }
    layout.fileStart = recording.start();
    if (recording.hasXmlAuxi()) {
        layout.remarks.push_back("XML auxi left out");
    }
    return layout;
}

// A raw capture's samples: of the kind --type, the name or the extension gives.
Layout rawLayout(const ImportInput& input, const ImportOptions& options,
                 const interop::NameValues& named) {
    const std::string name = platform::fileNameOf(input.path);
    Layout layout;
    // --type comes first, then the kind the name gives, then the extension.
    layout.format = options.type.value_or(named.format.value_or(wav::formatForExtension(name)));
    // Only the extensions of sample kinds say what a raw capture holds; for any other name
    // 16-bit is a guess, and the user has no schedule to say otherwise.
    const std::string extension =
        platform::asciiLower(name.substr(std::min(name.size(), name.rfind('.') + 1)));
    // formatForExtension also answers signed16 for extensions it does not know, so that answer
    // counts only when the extension is that type's own name. In a name without a dot, npos + 1 is
    // 0 and the whole name is compared.
    bool known = options.type || named.format ||
                 extension == wav::sampleTypeOf(wav::SampleFormat::signed16).name ||
                 wav::formatForExtension(name) != wav::SampleFormat::signed16;
    if (!known) {
        layout.remarks.push_back("samples read as cs16: give --type if they are not");
    }
    wholePart(layout, input.dataOffset, input.dataLength);
    return layout;
}

}  // namespace

// Three outcomes: a number, an empty optional for what rounds to 0, and OutOfRange. So 0.4 gives
// none, while -3, infinity and NaN are out of range. `largest` must fit in 32 bits.
platform::Expected<std::optional<std::uint32_t>, OutOfRange> roundedHertz(double value,
                                                                          std::uint64_t largest) {
    if (!std::isfinite(value)) {
        return OutOfRange{};
    }
    double rounded = std::round(value);
    if (rounded == 0) {
        return std::optional<std::uint32_t>{};
    }
    // Tested before the cast, since converting a double that does not fit the integer type is
    // undefined.
    if (rounded < 1 || rounded > static_cast<double>(largest)) {
        return OutOfRange{};
    }
    return std::optional<std::uint32_t>{static_cast<std::uint32_t>(rounded)};
}

std::string hertzText(double value) {
    // 17 significant digits tell any two doubles apart, so a refused 2400000.5 is not shown as a
    // whole number; 40 characters are ample for the longest result.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text = names.empty() ? "" : names.front();
    for (std::size_t n = 1; n < names.size(); ++n) {
        text += (n + 1 == names.size() ? " and " : ", ") + names[n];
    }
    return text;
}

platform::Expected<Layout, Refusal> layoutOf(const ImportInput& input, const ImportOptions& options,
                                             const interop::NameValues& named, std::uint32_t rate) {
    // Only SigMF needs the rate and whether --freq was given. The raw case leaves the switch, so
    // that the function ends in a return for any value of the kind.
    switch (input.kind) {
        case ImportKind::sigmf:
            return sigmfLayout(input, rate, options.frequency.has_value());
        case ImportKind::wave:
            return waveLayout(input);
        case ImportKind::raw:
            break;
    }
    return rawLayout(input, options, named);
}

}  // namespace edit
