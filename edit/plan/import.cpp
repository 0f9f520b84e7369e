/*
 * Turns what was read of a recording into a list of planned outputs, or into the one refusal that
 * stops it. planImport works in a fixed order: the rate, then the layout, which may need the rate
 * to count times in frames, then the frequency and the start, which both look at the layout's
 * first part. Each of these values travels with the place it came from, so that the note can name
 * it. outputsOf comes last and has no way to refuse, so the checks stand before it; it walks the
 * parts, carrying frequency and start from one to the next.
 */
#include "edit/plan/import.h"

#include <initializer_list>

#include "edit/plan/import_layout.h"
#include "interop/recorder_names.h"
#include "platform/paths.h"
#include "wav/wave_output.h"
#include "wav/wording.h"

namespace edit {
namespace {

using wav::Milliseconds;

// Where a value came from, as the line names it.
enum class From { option, file, name, fileTimes };

// The words complete "... from" in sourcesText, so they bring their own article.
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
    // Reached only by a value that is none of the enumerators. The switch has no default, so a
    // compiler that checks switches can point out a new enumerator left without words.
    return "";
}

// A value kept together with its place until outputsOf writes the note, so that the place named is
// the one whose value was used.
template <typename T>
struct Sourced {
    T value;
    From from;
};

// The rule of every value: the first of the places that gives one, in the order given (the
// option, then the file, then the name).
template <typename T>
std::optional<Sourced<T>> firstOf(std::initializer_list<std::pair<std::optional<T>, From>> places) {
    // The test is whether the optional holds something, not what it holds: a 0 would count as
    // given and end the search. Where 0 means unknown, the optional must be left empty beforehand,
    // as rateOf and waveLayout do for a WAV.
    for (const auto& [value, from] : places) {
        if (value) {
            return Sourced<T>{*value, from};
        }
    }
    return std::nullopt;
}

std::string fileName(const ImportInput& input) {
    return platform::fileNameOf(input.path);
}

// "frequency, rate and start from the name (local time, UTC+01:00)"; groups in order, each of
// the values that came from one place.
std::string sourcesText(const std::vector<std::pair<const char*, From>>& values,
                        const std::string& nameNote) {
    std::string text;
    // Marks the values already told in an earlier group. With frequency and start from the name
    // and the rate from the file, the first round takes frequency and start together, the second
    // tells the rate and the third is skipped: "frequency and start from the name, rate from the
    // file".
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
        text += (text.empty() ? "" : ", ") + listed(names) + " from " + fromText(values[i].second);
        // A place makes one group only, so the note is said at most once.
        if (values[i].second == From::name && !nameNote.empty()) {
            text += " (" + nameNote + ")";
        }
    }
    return text;
}

// Two tokens of the name that could each be the frequency or the rate give neither: the
// refusal that says so, where the name is asked for one of them.
std::optional<Refusal> ambiguousName(const ImportInput& input, const interop::NameValues& named) {
    // Empty when the name held no such pair; the callers then go on to their own refusal for a
    // missing value.
    if (named.ambiguous.empty()) {
        return std::nullopt;
    }
    return refusalAbout(input.path,
                        "in its name, " + named.ambiguous +
                            " could each be the frequency or the rate: give --freq and --rate");
}

// The rate comes first: a SigMF recording's times are counted in its frames.
platform::Expected<Sourced<std::uint32_t>, Refusal> rateOf(const ImportInput& input,
                                                           const ImportOptions& options,
                                                           const interop::NameValues& named) {
    // The option wins before the file's rate is looked at, so it also gets an import past a file
    // rate that would be refused below.
    if (options.rate) {
        return Sourced<std::uint32_t>{*options.rate, From::option};
    }
    std::optional<std::uint32_t> inFile;
    if (input.kind == ImportKind::sigmf && input.sigmf->sampleRate) {
        double given = *input.sigmf->sampleRate;
        auto whole = roundedHertz(given, wav::MAX_SAMPLE_RATE_HZ);
        // Three cases are refused: a rate out of range or not finite, one that rounds to 0, and
        // one that rounding changed. 2400000 passes; 2400000.5 rounds to 2400001, which is not
        // what was given. The later times are counted from this rate, so it is not adjusted
        // silently.
        if (!whole || !*whole || **whole != given) {
            return refusalAbout(input.path,
                                "global.core:sample_rate " + hertzText(given) +
                                    " is not a whole number of hertz from 1 to 1073741823: "
                                    "give the rate with --rate");
        }
        inFile = *whole;
    } else if (input.kind == ImportKind::wave && input.recording->rate() != 0) {
        if (input.recording->rate() > wav::MAX_SAMPLE_RATE_HZ) {
            return refusalAbout(input.path,
                                "its rate of " + std::to_string(input.recording->rate()) +
                                    " Hz is above 1073741823 Hz: give the rate with --rate");
        }
        inFile = input.recording->rate();
    }
    // The option was dealt with above, so two places are left. A WAV whose rate is 0 left `inFile`
    // empty and falls through to the name.
    std::optional<Sourced<std::uint32_t>> rate =
        firstOf<std::uint32_t>({{inFile, From::file}, {named.rate, From::name}});
    if (!rate) {
        // Asked only once nothing has given a rate: an unclear name does not matter while the
        // option or the file has the answer.
        if (std::optional<Refusal> ambiguous = ambiguousName(input, named)) {
            return *ambiguous;
        }
        return refusalAbout(input.path,
                            "no sample rate in the file or its name: give it with --rate");
    }
    return *rate;
}

platform::Expected<Sourced<std::uint32_t>, Refusal> frequencyOf(const ImportInput& input,
                                                                const ImportOptions& options,
                                                                const interop::NameValues& named,
                                                                const Layout& layout) {
    // Only the first part's frequency is settled here; outputsOf takes those of later parts from
    // the layout.
    const Part& lead = layout.parts.front();
    // lead.frequency comes from SigMF captures and fileFrequency from a WAV's auxi. No layout
    // fills both, so the choice between them is not a ranking.
    std::optional<Sourced<std::uint32_t>> frequency = firstOf<std::uint32_t>(
        {{options.frequency, From::option},
         {lead.frequency ? lead.frequency : layout.fileFrequency, From::file},
         {named.frequency, From::name}});
    if (!frequency) {
        if (std::optional<Refusal> ambiguous = ambiguousName(input, named)) {
            return *ambiguous;
        }
        return refusalAbout(input.path,
                            "no centre frequency in the file or its name: give it with --freq");
    }
    return *frequency;
}

// The first part's start, and the note of a local time's offset where the name gave one.
struct Start {
    Sourced<Milliseconds> start;
    std::string nameNote;
};

// A local time in the name, in UTC by --utc-offset or the zone's rules for that date.
platform::Expected<Start, Refusal> localStart(const ImportInput& input,
                                              const ImportOptions& options,
                                              const interop::LocalStart& local,
                                              const ZoneRules& zone) {
    const platform::WallClock& clock = local.clock;
    std::int32_t offset = 0;
    // The option replaces the zone's rules altogether, so a time this machine's zone skips can
    // still be imported with it.
    if (options.utcOffset) {
        offset = *options.utcOffset;
    } else {
        std::vector<std::int32_t> offsets = zone(clock);
        // No offset means the clocks skipped that time: where they go from 02:00 to 03:00, 02:30
        // is never shown. There is no instant to choose, so the user is asked for one.
        if (offsets.empty()) {
            char shown[40];
            std::snprintf(shown, sizeof shown, "%04d-%02u-%02u %02u:%02u:%02u", clock.year,
                          clock.month, clock.day, clock.hour, clock.minute, clock.second);
            return refusalAbout(input.path,
                                std::string("the local time in its name, ") + shown +
                                    ", does not occur in this machine's zone (the clocks "
                                    "were put forward): give --start or --utc-offset");
        }
        offset = offsets.front();  // the earlier where the clocks were set back
    }
    std::optional<Milliseconds> instant = wav::instantOf(clock, local.milliseconds);
    // The offset is how far local time is ahead of UTC, so it is taken away: 14:30 at +60 minutes
    // is 13:30 UTC. The note is never empty, which startOf relies on to tell a local time from any
    // other start.
    return Start{{*instant - std::chrono::minutes{offset}, From::name},
                 "local time, " + wav::utcOffsetText(offset)};
}

platform::Expected<Start, Refusal> startOf(const ImportInput& input, const ImportOptions& options,
                                           const interop::NameValues& named, const Layout& layout,
                                           std::uint32_t rate, const ZoneRules& zone) {
    const Part& lead = layout.parts.front();
    // A local time in the name is not among these places, as it needs an offset before it is an
    // instant; it is tried only when all three are empty.
    std::optional<Sourced<Milliseconds>> start =
        firstOf<Milliseconds>({{options.start, From::option},
                               {lead.start ? lead.start : layout.fileStart, From::file},
                               {named.start, From::name}});
    // A placeholder only: each of the three branches below assigns `found`.
    platform::Expected<Start, Refusal> found = Start{{Milliseconds{}, From::fileTimes}, ""};
    if (start) {
        found = Start{*start, ""};
    } else if (named.localStart) {
        found = localStart(input, options, *named.localStart, zone);
    } else {
        // The length is handed over in bytes of the output's 4-byte frames, not the input's, so
        // cu8 and cf32 captures with the same number of frames give the same duration.
        double duration = wav::captureDurationSeconds(lead.frames * 4, rate);
        found = Start{{wav::recordingStart(input.times.created, input.times.modified, duration),
                       From::fileTimes},
                      ""};
    }
    // Only localStart fills nameNote, so an empty one means the offset played no part in the
    // start. Ignoring the option would let the user believe the time had been shifted. `found` is
    // tested first, so a refusal from localStart passes through unchanged.
    if (found && options.utcOffset && found->nameNote.empty()) {
        return refusalAbout(input.path,
                            "--utc-offset is for a local time read from a name, and its start "
                            "is not one");
    }
    return found;
}

// The outputs, a part each: OUT or the default name, in parts where there are several.
Plan outputsOf(const ImportInput& input, const ImportOptions& options, const Layout& layout,
               Sourced<std::uint32_t> rate, Sourced<std::uint32_t> frequency, const Start& first) {
    const std::size_t count = layout.parts.size();
    // Without -o the name follows from the kind of input. A raw capture keeps its extension, so
    // x.cu8 becomes x.cu8.wav, while a SigMF recording builds on its base name.
    std::string single = options.output.value_or(
        input.kind == ImportKind::sigmf
            ? input.outputBase + (input.sigmf->dataset ? ".imported.wav" : ".wav")
        : input.kind == ImportKind::wave ? platform::besidePath(input.path, ".imported.wav")
                                         : input.path + ".wav");
    // Bytes of one I/Q pair in the input, not in the output: 2 for cu8, 8 for cf32. It serves the
    // ranges below.
    const std::uint64_t frameBytes = 2 * wav::bytesPerSample(layout.format);
    Plan plan;
    // These two live outside the loop because a part that lacks a frequency or a start takes it
    // from the part before.
    Sourced<std::uint32_t> partFrequency = frequency;
    Sourced<Milliseconds> partStart = first.start;
    for (std::size_t k = 0; k < count; ++k) {
        const Part& part = layout.parts[k];
        if (k > 0) {
            const Part& before = layout.parts[k - 1];
            // Only SigMF captures make more than one part. At 1000000 Hz, a part of 2000000 frames
            // followed by 500000 lost ones puts an undated next part 2.5 s after the start of the
            // one before.
            partFrequency = {part.frequency.value_or(partFrequency.value), From::file};
            // Where no datetime says, the part starts where the one before ends, the frames lost
            // having taken their time.
            partStart = {part.start.value_or(wav::instantAfterFrames(
                             partStart.value, before.frames + part.lostBefore, rate.value)),
                         From::file};
        }
        // The stop is the start plus the part's own frames, so frames lost after the part do not
        // lengthen it.
        wav::RecordingTimes times{
            wav::toSystemTime(partStart.value),
            wav::toSystemTime(wav::instantAfterFrames(partStart.value, part.frames, rate.value))};
        std::vector<std::uint8_t> auxi = wav::buildAuxiInfo(times, partFrequency.value);
        // Only a binary auxi is patched this way; with an XML one or none, the auxi built above
        // stands. Times and centre are both written, since an option may have overruled what the
        // input's auxi says.
        if (input.kind == ImportKind::wave && input.recording->hasBinaryAuxi()) {
            // The input's own auxi, with the times and the frequency made right.
            auxi = wav::auxiWithTimes(*input.recording->auxi, times);
            wav::setAuxiCentre(auxi, partFrequency.value);
        }
        std::vector<std::uint8_t> format = wav::formatBody(rate.value);
        const wav::HeaderChunk chunks[] = {{"fmt ", format}, {"auxi", auxi}};
        std::string path = single;
        // A single output keeps its path untouched, so -o is altered only where there are several
        // parts. Parts count from 1, as in the remark on lost samples.
        if (count > 1) {
            std::string ending = ".";
            ending += partName(k + 1, count);
            ending += ".wav";
            path = platform::besidePath(single, ending);
        }
        wav::PlannedOutput output = wav::plannedWith(path, chunks, part.frames, 4);
        for (const Segment& segment : part.segments) {
            // One range a segment, in order, so that header bytes lying between SigMF captures are
            // stepped over. The length is in input bytes.
            output.ranges.push_back(
                {0, segment.offset, segment.frames * frameBytes, layout.format});
        }
        output.auxi = wav::AuxiNote::times;
        output.times = times;
        // The values themselves, so that a name read the wrong way shows.
        std::string note =
            "; " + std::to_string(partFrequency.value) + " Hz, " + std::to_string(rate.value) +
            " Hz, " +
            sourcesText(
                {{"frequency", partFrequency.from}, {"rate", rate.from}, {"start", partStart.from}},
                partStart.from == From::name ? first.nameNote : "");
        std::string remarks;
        // The bytes left out lie after the last whole frame of the data, so they are told with the
        // last part.
        if (k + 1 == count && layout.leftOut > 0) {
            remarks += ", " + wav::bytesLeftOut(layout.leftOut);
        }
        // What concerns the input as a whole is said once, with the first output.
        if (k == 0) {
            for (const std::string& remark : layout.remarks) {
                remarks += ", " + remark;
            }
            if (input.looksCompressed) {
                remarks += ", taken as --type says, though its first bytes look like " +
                           *input.looksCompressed;
            }
        }
        if (part.lostBefore > 0) {
            remarks += ", " + std::to_string(part.lostBefore) + " samples lost before part " +
                       std::to_string(k + 1);
        }
        // The note opens with "; " and each remark with ", ", so both can be appended to a line as
        // they are, and empty remarks add nothing.
        plan.push_back({std::move(output), note, remarks});
    }
    return plan;
}

}  // namespace

std::optional<wav::SampleFormat> typeNamed(std::string_view name) {
    for (const wav::SampleType& type : wav::sampleTypes()) {
        // A type without a name is passed over, or an empty `name` would match it. The table is
        // searched first, so its short names win over SigMF's.
        if (!type.name.empty() && type.name == name) {
            return type.format;
        }
    }
    return interop::sigmfDatatype(name);
}

Planned planImport(const ImportInput& input, const ImportOptions& options, const ZoneRules& zone) {
    const interop::NameValues named = interop::valuesFromName(fileName(input));
    const bool twoReal = input.kind == ImportKind::sigmf && input.sigmf->twoRealChannels;
    if (twoReal && options.type != input.sigmf->format) {
        return refusalAbout(input.path, "global.core:datatype " + input.sigmf->datatype +
                                            " has 2 real channels: give --type c" +
                                            input.sigmf->datatype.substr(1) +
                                            " if they are I and Q");
    }
    // The two-channel case is let through because its --type has just been found to agree with the
    // file.
    if (options.type && input.kind != ImportKind::raw && !twoReal) {
        return refusalAbout(input.path,
                            "--type is for a raw capture, and this file gives its own samples");
    }
    platform::Expected<Sourced<std::uint32_t>, Refusal> rate = rateOf(input, options, named);
    if (!rate) {
        return rate.error();
    }
    platform::Expected<Layout, Refusal> layout = layoutOf(input, options, named, rate->value);
    if (!layout) {
        return layout.error();
    }
    const std::size_t count = layout->parts.size();
    // One frequency cannot describe several parts, and outputsOf would apply it to the first
    // alone. The count is known only now, after the layout.
    if (count > 1 && options.frequency) {
        return refusalAbout(input.path, "--freq is for one recording, and its captures make " +
                                            std::to_string(count) + " parts");
    }
    if (count > 1 && options.start) {
        return refusalAbout(input.path, "--start is for one recording, and its captures make " +
                                            std::to_string(count) + " parts");
    }
    platform::Expected<Sourced<std::uint32_t>, Refusal> frequency =
        frequencyOf(input, options, named, *layout);
    if (!frequency) {
        return frequency.error();
    }
    platform::Expected<Start, Refusal> start =
        startOf(input, options, named, *layout, rate->value, zone);
    if (!start) {
        return start.error();
    }
    return outputsOf(input, options, *layout, *rate, *frequency, *start);
}

}  // namespace edit
