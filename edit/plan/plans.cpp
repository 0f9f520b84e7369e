/*
 * Plans cuts, joins, splits and plain copies of WAV recordings without reading or writing a
 * sample. A plan lists outputs, each with its header, times and the byte ranges to copy from the
 * inputs; what cannot be done comes back as a Refusal that names the file and the reason. Cuts and
 * splits work out spans of whole frames and have planSpan build them, a join puts the inputs'
 * ranges one after another under the first one's header chunks, and a plain copy makes a bare
 * header of its own. Nothing is kept between calls, and the recordings must already be loaded,
 * since their format and data are used without a check.
 */
#include "edit/plan/plans.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/paths.h"

namespace edit {
namespace {

using wav::Milliseconds;

constexpr std::int64_t MS_PER_DAY = 86'400'000;
// The largest size RIFF's 32-bit fields can state; framesWithin measures against it.
constexpr std::uint64_t MAX_32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

std::string name(const Input& input) {
    return platform::fileNameOf(input.path);
}

std::chrono::milliseconds ms(std::int64_t count) {
    return std::chrono::milliseconds{count};
}

// "it runs from START to STOP (0 to 240.000 s)", or without a start "it runs from 0 to 240.000 s".
std::string runs(const wav::Recording& recording) {
    std::string span = secondsText(recording.frames(), recording.rate());
    if (std::optional<Milliseconds> start = recording.start()) {
        Milliseconds stop = wav::instantAfterFrames(*start, recording.frames(), recording.rate());
        return "it runs from " + wav::isoTime(*start) + " to " + wav::isoTime(stop) + " (0 to " +
               span + ")";
    }
    return "it runs from 0 to " + span;
}

// Quotes both points in the words they were given in and adds what the recording does span, so
// that the user can correct either end from the message alone.
Refusal cutRefused(const Input& input, const CutPoint& from, const CutPoint& to,
                   const std::string& why) {
    return {name(input) + ": cannot cut from " + from.text + " to " + to.text + ": " + why + "; " +
            runs(input.recording)};
}

// The first instant at or after `reference` whose UTC time of day is `timeOfDay`.
Milliseconds nextClockTime(Milliseconds reference, std::int64_t timeOfDay) {
    std::int64_t since = reference.time_since_epoch().count();
    // Division rounds towards zero, so an instant before 1970 needs a day taken off to reach its
    // own midnight: -1 ms gives 0 and then -86400000. An exact midnight has no remainder and
    // stays.
    std::int64_t day = since / MS_PER_DAY * MS_PER_DAY - (since % MS_PER_DAY < 0 ? MS_PER_DAY : 0);
    Milliseconds candidate{ms(day + timeOfDay)};
    // From 23:50:00, a time of day of 00:05:00 first lands on the morning just past and so moves
    // on a day. A time equal to the reference is kept.
    return candidate < reference ? candidate + ms(MS_PER_DAY) : candidate;
}

// One end of a cut as a frame, or why it is none.
struct Resolved {
    // Means something only while `refusal` is empty; the refusals leave it at 0.
    std::uint64_t frame = 0;
    std::optional<std::string> refusal;
};

// Turns a point into a frame counted from the recording's start. `fromFrame` is empty for FROM and
// set for TO, so a point of kind `after` may only be a TO. Frames beyond the recording are let
// through for the kinds given in seconds, and resolveSpan then turns them down.
Resolved resolve(const wav::Recording& recording, const CutPoint& point, const char* which,
                 std::optional<std::uint64_t> fromFrame) {
    std::uint32_t rate = recording.rate();
    switch (point.kind) {
        case CutPoint::Kind::seconds:
            return {framesIn(point.seconds, rate), std::nullopt};
        case CutPoint::Kind::after: {
            std::uint64_t length = framesIn(point.seconds, rate);
            // A sum past 64 bits stays at the largest value. Wrapped round, it would be a small
            // frame that could pass for a real end; as it is, resolveSpan finds it past the end.
            return {*fromFrame > UINT64_MAX - length ? UINT64_MAX : *fromFrame + length,
                    std::nullopt};
        }
        case CutPoint::Kind::end:
            return {recording.frames(), std::nullopt};
        case CutPoint::Kind::clock:
        case CutPoint::Kind::dateTime:
            break;
    }
    std::optional<Milliseconds> start = recording.start();
    if (!start) {
        return {0, std::string("a clock time needs the recording's start, and it has no auxi "
                               "with a valid one")};
    }
    Milliseconds stop = wav::instantAfterFrames(*start, recording.frames(), rate);
    // For a dateTime this is the instant itself. For a clock time it is only the time of day,
    // replaced below once the day is known.
    Milliseconds instant{ms(point.milliseconds)};
    if (point.kind == CutPoint::Kind::clock) {
        // FROM's clock time is the first at or after the start, TO's the first at or after FROM.
        Milliseconds reference =
            fromFrame ? wav::instantAfterFrames(*start, *fromFrame, rate) : *start;
        instant = nextClockTime(reference, point.milliseconds);
    }
    // Only a dateTime can get here, as nextClockTime does not go back before its reference.
    if (instant < *start) {
        return {0, std::string(which) + " is before the start"};
    }
    // The stop itself is let through, so that a TO may name the exact end, but not a nanosecond
    // more.
    if (instant > stop || (instant == stop && point.nanoseconds > 0)) {
        return {0, std::string("the recording does not contain ") + which};
    }
    // The frame the instant names, to the nanosecond.
    auto after = static_cast<std::uint64_t>((instant - *start).count());
    // Milliseconds become nanoseconds, written as a decimal with nine places: 1500 ms and 250 ns
    // are 1500000250, that is 1.500000250 s. The check against the start keeps the count from
    // being negative.
    return {framesIn(Decimal{after * 1'000'000 + point.nanoseconds, 9}, rate), std::nullopt};
}

std::string formatOf(const wav::FormatChunk& f) {
    return "tag " + std::to_string(f.formatTag) + ", " + std::to_string(f.channels) +
           " channels, " + std::to_string(f.sampleRate) + " Hz, " +
           std::to_string(f.bitsPerSample) + " bits, " + std::to_string(f.blockAlign) +
           "-byte frames";
}

// Compares the parsed fields and not the chunk's bytes, so two "fmt " chunks that differ only in
// what follows those fields still match.
bool sameFormat(const wav::FormatChunk& a, const wav::FormatChunk& b) {
    return a.formatTag == b.formatTag && a.extensible == b.extensible && a.channels == b.channels &&
           a.sampleRate == b.sampleRate && a.bitsPerSample == b.bitsPerSample &&
           a.blockAlign == b.blockAlign;
}

// The most whole frames whose file, with a header of `header` bytes in RIFF (36 more in RF64),
// is at most `size` bytes.
std::uint64_t framesWithin(std::uint64_t size, std::uint64_t header, std::uint16_t frameSize) {
    // No room for the header gives 0; the unsigned subtraction would otherwise wrap to a huge
    // count.
    auto fitting = [&](std::uint64_t room, std::uint64_t bytes) {
        return room >= bytes ? (room - bytes) / frameSize : 0;
    };
    std::uint64_t riff = fitting(size, header);
    // RIFF's size field leaves out the first 8 bytes of the file. Take a size of 4294967310, a
    // 44-byte header and 4-byte frames: 1073741816 frames would put 4294967300 in the field, which
    // is too much. RIFF at its limit holds 1073741814 and RF64 within the size 1073741807, so the
    // larger, RIFF's, is returned.
    if (header + riff * frameSize - 8 <= MAX_32) {
        return riff;
    }
    // RIFF holds only so much; RF64's larger header may still leave room for more.
    return std::max(fitting(MAX_32 + 8, header), fitting(size, header + 36));
}

// The size of the header planSpan makes in RIFF.
std::uint64_t spanHeaderSize(const wav::Recording& recording) {
    // A span of no frames gets the same chunks as a real part, since auxiFor chooses them by the
    // recording alone. The rest of that plan is thrown away.
    return planSpan(recording, 0, 0, 0, "").header.size();
}

// The "auxi" of an output of `frames` frames from frame `first` of a recording on: a binary one
// with that span's start and stop, one whose start is not a valid time as it was, an XML one left
// out.
struct OutputAuxi {
    // Empty when the output gets no "auxi" at all.
    std::optional<std::vector<std::uint8_t>> body;
    wav::AuxiNote note = wav::AuxiNote::none;
    // Set only when the recording's start is valid, and then equal to the times written into
    // `body`.
    std::optional<wav::RecordingTimes> times;
};

// The XML case has to come first: an XML auxi that reached the last branch would be copied with
// the times of the whole recording.
OutputAuxi auxiFor(const wav::Recording& recording, std::uint64_t first, std::uint64_t frames) {
    OutputAuxi auxi;
    if (recording.hasXmlAuxi()) {
        auxi.note = wav::AuxiNote::xmlLeftOut;
    } else if (std::optional<Milliseconds> start = recording.start()) {
        // The stop is worked out from this start and the frame count, not taken from the
        // recording. With a start at 12:00:00 and 48000 Hz, 48000 frames from frame 96000 on run
        // from 12:00:02 to 12:00:03.
        Milliseconds spanStart = wav::instantAfterFrames(*start, first, recording.rate());
        auxi.times = wav::RecordingTimes{
            wav::toSystemTime(spanStart),
            wav::toSystemTime(wav::instantAfterFrames(spanStart, frames, recording.rate()))};
        auxi.body = wav::auxiWithTimes(*recording.auxi, *auxi.times);
        auxi.note = wav::AuxiNote::times;
    } else if (recording.auxi) {
        auxi.body = *recording.auxi;
        auxi.note = wav::AuxiNote::copied;
    }
    return auxi;
}

// An output of `frames` frames under the recording's "fmt " and `auxi`.
wav::PlannedOutput outputWith(const wav::Recording& recording, const OutputAuxi& auxi,
                              std::uint64_t frames, std::string path) {
    std::vector<wav::HeaderChunk> chunks = {{"fmt ", recording.format}};
    if (auxi.body) {
        chunks.push_back({"auxi", *auxi.body});
    }
    wav::PlannedOutput output =
        wav::plannedWith(std::move(path), chunks, frames, recording.frameSize());
    output.auxi = auxi.note;
    output.times = auxi.times;
    return output;
}

std::string sizeText(std::uint64_t bytes) {
    return std::to_string(bytes) + " bytes";
}

}  // namespace

Refusal refusalAbout(const std::string& path, const std::string& why) {
    return {platform::fileNameOf(path) + ": " + why};
}

std::string secondsText(std::uint64_t frames, std::uint32_t rate) {
    // A rate of 0 would divide by zero below.
    if (rate == 0) {
        return "0.000 s";
    }
    char fraction[8];
    // The thousandths are cut off, not rounded: 72001 frames at 48000 Hz leave 24001, and 24001000
    // / 48000 is 500, so "1.500 s". The remainder is below the rate, so the result stays under
    // 1000 and fits three digits.
    std::snprintf(fraction, sizeof fraction, ".%03u",
                  static_cast<unsigned>(frames % rate * 1000 / rate));
    return std::to_string(frames / rate) + fraction + " s";
}

// Pads the number to the width of the count, so that names sort in the order of the parts: part 3
// of 12 is "part03", of 9 "part3".
std::string partName(std::size_t k, std::size_t count) {
    std::string number = std::to_string(k);
    std::size_t width = std::to_string(count).size();
    return "part" + std::string(width > number.size() ? width - number.size() : 0, '0') + number;
}

// `input` is the index of the recording among the plan's inputs. The span is not checked here, so
// callers must keep it within the recording.
wav::PlannedOutput planSpan(const wav::Recording& recording, std::size_t input, std::uint64_t first,
                            std::uint64_t frames, std::string path) {
    wav::PlannedOutput output =
        outputWith(recording, auxiFor(recording, first, frames), frames, std::move(path));
    // Frames become bytes from the start of the file: with data at byte 44 and 4-byte frames,
    // frame 1000 is at 4044.
    output.ranges.push_back({input, recording.report.data->offset + first * recording.frameSize(),
                             frames * recording.frameSize()});
    return output;
}

platform::Expected<Span, Refusal> resolveSpan(const Input& input, const CutPoint& from,
                                              const CutPoint& to) {
    const wav::Recording& recording = input.recording;
    // FROM has to be settled first, because a TO given as a length or a clock time is counted from
    // it.
    Resolved first = resolve(recording, from, "FROM", std::nullopt);
    if (first.refusal) {
        return cutRefused(input, from, to, *first.refusal);
    }
    Resolved last = resolve(recording, to, "TO", first.frame);
    if (last.refusal) {
        return cutRefused(input, from, to, *last.refusal);
    }
    // Catches a FROM at the exact stop, which resolve accepts because a TO may be there.
    if (first.frame >= recording.frames()) {
        return cutRefused(input, from, to, "FROM is at or past the end");
    }
    if (first.frame >= last.frame) {
        return cutRefused(input, from, to, "FROM is not before TO, so there is nothing to cut");
    }
    // A TO equal to the frame count is the end and allowed, since the span does not include the
    // frame TO names.
    if (last.frame > recording.frames()) {
        return cutRefused(input, from, to, "TO is past the end");
    }
    return Span{first.frame, last.frame - first.frame};
}

Planned planCut(const Input& input, const CutPoint& from, const CutPoint& to,
                std::string outputPath) {
    platform::Expected<Span, Refusal> span = resolveSpan(input, from, to);
    if (!span) {
        return span.error();
    }
    const Span& frames = *span;
    return Plan{
        {planSpan(input.recording, 0, frames.first, frames.frames, std::move(outputPath)), ""}};
}

// Needs at least one input. Format, auxi and frequency are compared with the first recording,
// whose header chunks the output takes, but times with the recording just before, so several gaps
// of up to 1 s each can add up.
Planned planJoin(std::span<const Input> inputs, std::string outputPath) {
    const Input& head = inputs.front();
    const wav::Recording& lead = head.recording;
    std::string note;
    std::uint64_t frames = lead.frames();
    for (std::size_t i = 1; i < inputs.size(); ++i) {
        const Input& before = inputs[i - 1];
        const wav::Recording& next = inputs[i].recording;
        std::string refused = "cannot join: " + name(inputs[i]);
        if (!sameFormat(*next.report.format, *lead.report.format)) {
            return Refusal{refused + "'s format (" + formatOf(*next.report.format) +
                           ") differs from " + name(head) + "'s (" + formatOf(*lead.report.format) +
                           ")"};
        }
        // The output carries the first recording's auxi or none, so the inputs must agree on
        // having one.
        if (next.auxi.has_value() != lead.auxi.has_value()) {
            return Refusal{refused + (next.auxi ? " has an auxi and " : " has no auxi and ") +
                           name(head) + (lead.auxi ? " has one" : " has none")};
        }
        // Two missing frequencies count as equal. A missing one against a present one is refused,
        // and the message shows it as 0 Hz.
        if (next.centreFrequency() != lead.centreFrequency()) {
            return Refusal{
                refused + " is at " + std::to_string(next.centreFrequency().value_or(0)) + " Hz, " +
                name(head) + " at " + std::to_string(lead.centreFrequency().value_or(0)) + " Hz"};
        }
        std::optional<Milliseconds> previousStart = before.recording.start();
        std::optional<Milliseconds> start = next.start();
        // Without both starts there is nothing to compare, and the order given is taken as it is.
        if (previousStart && start) {
            Milliseconds previousStop = wav::instantAfterFrames(
                *previousStart, before.recording.frames(), before.recording.rate());
            // Positive for a gap, negative for an overlap: a stop at 12:00:10.000 and a next start
            // at 12:00:09.998 give -2, noted as an overlap of 0.002 s.
            std::int64_t apart = (*start - previousStop).count();
            std::uint64_t distance = static_cast<std::uint64_t>(apart < 0 ? -apart : apart);
            // Milliseconds passed as frames at 1000 a second: 1500 reads "1.500 s".
            std::string amount = secondsText(distance, 1000);
            // Exactly 1000 ms still joins and is put in the note.
            if (distance > 1000) {
                return Refusal{refused + " starts " + amount +
                               (apart < 0 ? " before " : " after ") + name(before) +
                               " stops (more than 1 s)"};
            }
            // A millisecond is the rounding of the times; more is said.
            if (distance >= 2) {
                note += (apart < 0 ? ", an overlap of " : ", a gap of ") + amount + " before " +
                        name(inputs[i]);
            }
        }
        frames += next.frames();
    }
    // Built after the loop, as the header and the stop time need the total of frames. The stop is
    // the first start plus that total, so gaps between the inputs are not in it.
    wav::PlannedOutput output =
        outputWith(lead, auxiFor(lead, 0, frames), frames, std::move(outputPath));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const wav::Recording& recording = inputs[i].recording;
        output.ranges.push_back(
            {i, recording.report.data->offset, recording.frames() * recording.frameSize()});
    }
    return Plan{{std::move(output), note}};
}

// Splits by size or, when no size is given, by duration, so `by.every` must be set whenever
// `by.size` is not.
Planned planSplit(const Input& input, const SplitBy& by) {
    const wav::Recording& recording = input.recording;
    std::uint64_t perPart = 0;
    if (by.size) {
        perPart = framesWithin(*by.size, spanHeaderSize(recording), recording.frameSize());
        // Besides telling the user, this keeps the division by `perPart` below from dividing by
        // zero; the branch for durations does the same.
        if (perPart == 0) {
            return Refusal{name(input) + ": cannot split: " + sizeText(*by.size) +
                           " cannot hold the header and one frame"};
        }
    } else {
        perPart = framesIn(*by.every, recording.rate());
        if (perPart == 0) {
            return Refusal{name(input) + ": cannot split: that is less than a frame a part"};
        }
    }
    std::uint64_t frames = recording.frames();
    if (frames == 0) {
        return Refusal{name(input) + ": cannot split: it holds no whole frame"};
    }
    // Rounds up, so that a remainder gets a part: 1000 frames at 300 a part make 4, the last with
    // the 100 that are left.
    std::uint64_t count = (frames + perPart - 1) / perPart;
    Plan plan;
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t first = k * perPart;
        // Built in steps: GCC 12 sees a false overlap in "." + std::string.
        std::string ending = ".";
        ending += partName(static_cast<std::size_t>(k + 1), static_cast<std::size_t>(count));
        ending += ".wav";
        std::string path = platform::besidePath(input.path, ending);
        plan.push_back(
            {planSpan(recording, 0, first, std::min(perPart, frames - first), path), ""});
    }
    return plan;
}

// Makes copies whose header is only a 16-byte "fmt " and the data. The start and the frequency
// then survive in the file's name alone, which is why both are required.
Planned planPlain(const Input& input, std::uint64_t size) {
    const wav::Recording& recording = input.recording;
    std::optional<Milliseconds> start = recording.start();
    if (!start || !recording.centreFrequency()) {
        return Refusal{name(input) +
                       ": no plain copy: it has no auxi with a start and a centre "
                       "frequency to name it by"};
    }
    if (recording.report.format->extensible ||
        recording.report.format->formatTag == FORMAT_EXTENSIBLE || recording.format.size() < 16) {
        return Refusal{name(input) +
                       ": no plain copy: its extensible \"fmt \" does not fit the "
                       "16 bytes such players read"};
    }
    if (size > RIFF_LIMIT) {
        return Refusal{name(input) + ": no plain copy: a plain file is RIFF, at most " +
                       sizeText(RIFF_LIMIT)};
    }
    // A view into the recording's own bytes, with whatever follows the first 16 left out; the
    // length was checked above.
    std::span<const std::uint8_t> format16 = std::span{recording.format}.first(16);
    const wav::HeaderChunk chunks[] = {{"fmt ", format16}};
    // 12 bytes of RIFF and WAVE, 8 and 16 of "fmt ", and 8 to open "data".
    const std::uint64_t header = 44;
    std::uint64_t perPart = size >= header ? (size - header) / recording.frameSize() : 0;
    if (perPart == 0) {
        return Refusal{name(input) + ": no plain copy: " + sizeText(size) +
                       " cannot hold the header and one frame"};
    }
    std::uint64_t frames = recording.frames();
    // An empty recording still gets one file, a header without frames, where planSplit refuses it.
    std::uint64_t count = frames == 0 ? 1 : (frames + perPart - 1) / perPart;
    std::string base = platform::besidePath(input.path, "");
    Plan plan;
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t first = k * perPart;
        std::uint64_t partFrames = std::min(perPart, frames - first);
        Milliseconds partStart = wav::instantAfterFrames(*start, first, recording.rate());
        // The name goes to the second only; the milliseconds are dropped from it but stay in the
        // plan's times.
        wav::SystemTime t = wav::toSystemTime(partStart);
        // Even if all six 16-bit fields printed five digits, the text would take 34 characters and
        // its ending zero.
        char stamp[40];
        std::snprintf(stamp, sizeof stamp, "_%04u%02u%02u_%02u%02u%02uZ_", unsigned{t.wYear},
                      unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                      unsigned{t.wSecond});
        std::string path = base + stamp + std::to_string(*recording.centreFrequency()) + "Hz";
        // Numbered only when there are several, such as
        // "rec_20241027_013000Z_100000000Hz_part1.wav". The number also keeps apart parts that
        // start within the same second.
        if (count > 1) {
            path += "_";
            path += partName(static_cast<std::size_t>(k + 1), static_cast<std::size_t>(count));
        }
        path += ".wav";
        wav::PlannedOutput output =
            wav::plannedWith(path, chunks, partFrames, recording.frameSize());
        output.ranges.push_back({0, recording.report.data->offset + first * recording.frameSize(),
                                 partFrames * recording.frameSize()});
        // These times go with the plan only, as this header has no auxi to hold them.
        output.times = wav::RecordingTimes{
            t, wav::toSystemTime(wav::instantAfterFrames(partStart, partFrames, recording.rate()))};
        plan.push_back({std::move(output), ""});
    }
    return plan;
}

}  // namespace edit
