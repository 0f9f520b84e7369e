/*
 * Plans the cutting of narrow channels out of a wide recording, refusing what cannot be done
 * before any filter is designed. planExtract settles values in the order they depend on each
 * other: channel offsets, output rate, span, filter, output length, Doppler rotations, and last
 * each channel's output. Offsets, gains, rotations, notes and outputs are parallel lists in which
 * index k is the same channel throughout. A centre of 0 stands for an unknown one in all the
 * helpers, and the first refusal ends the planning.
 */
#include "edit/plan/extract.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/paths.h"
#include "wav/auxi.h"
#include "wav/wave_output.h"

namespace edit {
namespace {

// Below it, a drift under 1 Hz and a tone 50 Hz out cannot be told apart by blocks of the rate.
constexpr std::uint32_t MIN_DC_RATE = 400;

}  // namespace

// Signed and 64 bits wide, so that negative offsets and refused centres outside the 32-bit range
// can be printed as they are.
std::string hertzOf(std::int64_t value) {
    return std::to_string(value) + " Hz";
}

// Reads the data chunk without testing for it, so the recording must have one. Data running past
// the declared size is looked at first, then data that falls short of it.
std::string dataRemark(const wav::Recording& recording) {
    const wav::DataChunk& data = *recording.report.data;
    if (data.beyond > 0) {
        return ", from the " + std::to_string(data.there()) + " bytes there, past the " +
               std::to_string(data.declared) + " its header declares";
    }
    if (data.present < data.declared) {
        return ", from the " + std::to_string(data.present) + " bytes present of the " +
               std::to_string(data.declared) + " its header declares";
    }
    return "";
}

// For a rate of 48000 and a width of 10000 this gives 48000, 24000, 16000 and 12000: the last just
// meets 12000 × 5 = 10000 × 6, and the next, 9600, ends the loop. The list is empty when even the
// full rate is below 1.2 × width, so a caller that takes its last element must rule that out
// first.
std::vector<std::uint32_t> allowedRates(std::uint32_t rate, std::uint32_t width) {
    std::vector<std::uint32_t> rates;
    for (std::uint32_t d = 1; d <= rate; ++d) {
        if (rate % d != 0) {
            continue;
        }
        std::uint64_t out = rate / d;
        // Cross-multiplied in 64 bits, so that 1.2 is exact and a width near the 32-bit limit does
        // not wrap.
        if (out * 5 < std::uint64_t{width} * 6) {
            break;  // below 1.2 × width, as every larger D is
        }
        rates.push_back(static_cast<std::uint32_t>(out));
    }
    return rates;
}

namespace {

// Each channel's offset from the recording's centre (a --centre less the centre), each band
// within the recording's and each centre one the auxi can hold.
platform::Expected<std::vector<std::int64_t>, Refusal> channelOffsets(const Input& input,
                                                                      const ExtractOptions& options,
                                                                      std::uint32_t centre,
                                                                      std::uint32_t width) {
    const std::uint32_t rate = input.recording.rate();
    std::vector<std::int64_t> offsets;
    for (const ExtractChannel& channel : options.channels) {
        std::int64_t offset = channel.offset;
        // A centre wins over the offset, which is then not looked at.
        if (channel.centre) {
            if (centre == 0) {
                return refusalAbout(
                    input.path,
                    "--centre needs the recording's centre, and it has no binary auxi "
                    "that gives one: give --offset");
            }
            // Both sides are widened to signed first, as a channel below the recording's centre
            // gives a negative offset: 137900000 against 138000000 is -100000.
            offset = static_cast<std::int64_t>(*channel.centre) - static_cast<std::int64_t>(centre);
        }
        offsets.push_back(offset);
    }
    // Without a width, the request must spell out the whole band. An empty rate compares unequal
    // to any number, so leaving --rate out is refused as well, and one channel off the centre is
    // enough to refuse.
    if (!options.width &&
        (options.rate != rate || std::any_of(offsets.begin(), offsets.end(),
                                             [](std::int64_t offset) { return offset != 0; }))) {
        return refusalAbout(input.path,
                            "extract needs --width HZ, but for the whole band: "
                            "--offset 0 --rate " +
                                std::to_string(rate));
    }
    for (const std::int64_t offset : offsets) {
        // |offset| + width/2 > rate/2, in integers.
        if (2 * std::abs(offset) + width > static_cast<std::int64_t>(rate)) {
            return refusalAbout(
                input.path,
                "the band of " + hertzOf(width) + " at " +
                    (centre != 0 ? hertzOf(centre + offset) : "offset " + hertzOf(offset)) +
                    " reaches past the recording's own, " + hertzOf(rate) + " wide");
        }
        // The auxi holds a centre of 1 to 4294967295 Hz: a channel at 0 Hz or below, or past
        // that, would be written at a frequency it is not.
        const std::int64_t channelCentre = static_cast<std::int64_t>(centre) + offset;
        // With no known centre there is no absolute frequency to check, and the channel is
        // described by its offset instead.
        if (centre != 0 && (channelCentre < 1 ||
                            channelCentre > static_cast<std::int64_t>(wav::MAX_FREQUENCY_HZ))) {
            return refusalAbout(input.path, "a channel at " + hertzOf(channelCentre) +
                                                " cannot be written: its centre must be from 1 to "
                                                "4294967295 Hz");
        }
    }
    return offsets;
}

// The output's rate: RATE, from 1.2 × width to the recording's, or by default the lowest whole
// factor that holds the band; the recording's own for the whole band.
platform::Expected<std::uint32_t, Refusal> outputRateOf(const Input& input,
                                                        const ExtractOptions& options,
                                                        std::uint32_t width) {
    const std::uint32_t rate = input.recording.rate();
    // channelOffsets has already refused a whole-band request whose --rate differs from this, so
    // it must run first.
    if (!options.width) {
        return rate;
    }
    // 1.2 × width, rounded up: the least rate that holds the band with room for its edges.
    const std::uint64_t least = (std::uint64_t{width} * 6 + 4) / 5;
    // Past this check the recording's own rate satisfies the 1.2 rule, so allowedRates returns at
    // least one entry. The last line relies on that, since value_or evaluates its argument, and
    // with it back(), even when a rate was given.
    if (least > rate) {
        return refusalAbout(input.path,
                            "a band of " + hertzOf(width) +
                                " needs a rate of at least 1.2 times it, and the recording's "
                                "is " +
                                hertzOf(rate));
    }
    const std::string range =
        ": the rate can be from " + std::to_string(least) + " to " + hertzOf(rate);
    if (options.rate && *options.rate < least) {
        return refusalAbout(
            input.path,
            hertzOf(*options.rate) + " is below 1.2 times the band of " + hertzOf(width) + range);
    }
    if (options.rate && *options.rate > rate) {
        return refusalAbout(input.path,
                            hertzOf(*options.rate) + " is above the recording's own rate" + range);
    }
    // A given rate need not divide the recording's. The default does: 48000 with a width of 10000
    // gives 12000, a factor of 4.
    return options.rate.value_or(allowedRates(rate, width).back());
}

// --doppler's rotation and note for each channel, sent at the recording's centre + its offset.
platform::Expected<void, Refusal> planChannelsDoppler(const Input& input,
                                                      const DopplerOptions& options,
                                                      std::uint32_t centre, ExtractPlan& plan) {
    // Works on a plan whose offsets, first frame and span length are already set. The start is the
    // recording's, not the span's, and plan.first is passed beside it.
    const std::optional<wav::Milliseconds> start = input.recording.start();
    if (!start) {
        return refusalAbout(input.path, "--doppler needs the recording's start, and it has none");
    }
    if (centre == 0) {
        return refusalAbout(input.path,
                            "--doppler needs each channel's frequency, and the recording has "
                            "no centre to give it");
    }
    std::vector<double> sent;
    for (std::int64_t offset : plan.offsets) {
        sent.push_back(static_cast<double>(centre) + static_cast<double>(offset));
    }
    platform::Expected<std::vector<ChannelDoppler>, std::string> doppler =
        planDoppler(options, *start, input.recording.rate(), plan.first, plan.spanFrames, sent);
    if (!doppler) {
        return platform::unexpected(Refusal{doppler.error()});
    }
    // Rotations and notes are appended in the order of the frequencies sent, and channelOutput
    // later reads the notes by channel index, so planDoppler has to answer with one entry for each
    // channel in that order.
    for (const ChannelDoppler& channel : *doppler) {
        plan.rotations.push_back(channel.rotation);
        plan.dopplerNotes.push_back(channel.note);
    }
    return {};
}

// Channel k's output: its name, its header (the auxi's times from frames, its centre where the
// recording has one) and its line's note.
Output channelOutput(const Input& input, const ExtractOptions& options, const ExtractPlan& plan,
                     std::size_t k, std::uint32_t centre, std::uint32_t outputRate,
                     const std::optional<wav::RecordingTimes>& times) {
    const wav::Recording& recording = input.recording;
    const std::int64_t offset = plan.offsets[k];
    std::optional<std::int64_t> channelCentre;
    if (centre != 0) {
        channelCentre = static_cast<std::int64_t>(centre) + offset;
    }
    std::string path;
    if (options.output) {
        path = *options.output;
    } else if (channelCentre) {
        // Appended, not added to a literal: GCC 12 warns of an overlap that is none.
        std::string ending = ".";
        ending.append(std::to_string(*channelCentre)).append("Hz.wav");
        path = platform::besidePath(input.path, ending);
    } else {
        // Without a centre there is no frequency to name the file by, so channels are numbered
        // from 1 in command-line order.
        path = platform::besidePath(input.path, ".channel" + std::to_string(k + 1) + ".wav");
    }
    const std::vector<std::uint8_t> fmt = wav::formatBody(outputRate);  // the chunks refer to it
    std::vector<wav::HeaderChunk> chunks = {{"fmt ", fmt}};
    // Declared outside the branches because the header chunk refers to these bytes: they must live
    // until plannedWith has built the header.
    std::vector<std::uint8_t> auxi;
    wav::AuxiNote note = wav::AuxiNote::none;
    // Rewriting the times needs both a binary auxi and a valid start. An XML auxi is dropped and
    // noted as such.
    if (recording.hasBinaryAuxi() && times) {
        auxi = wav::auxiWithTimes(*recording.auxi, *times);
        if (channelCentre) {
            wav::setAuxiCentre(auxi, static_cast<std::uint32_t>(*channelCentre));
        }
        chunks.push_back({"auxi", auxi});
        note = wav::AuxiNote::times;
    } else if (recording.hasXmlAuxi()) {
        note = wav::AuxiNote::xmlLeftOut;
    } else if (recording.auxi) {
        auxi = *recording.auxi;  // its start is not a valid time: it stays as it was
        chunks.push_back({"auxi", auxi});
        note = wav::AuxiNote::copied;
    }
    wav::PlannedOutput output = wav::plannedWith(path, chunks, plan.outputFrames, 4);
    output.auxi = note;
    // Times are attached just where the auxi was rewritten with them, so the plan does not claim
    // times its header lacks.
    if (note == wav::AuxiNote::times) {
        output.times = times;
    }
    output.ranges.push_back({1 + k, 0, plan.outputFrames * 4});
    std::string said =
        channelCentre ? "; " + hertzOf(*channelCentre) : "; offset " + hertzOf(offset);
    said += ", " + hertzOf(outputRate) + " from " + hertzOf(recording.rate());
    said += plan.dc ? ", DC removed" : "";
    said += plan.swapIq ? ", I/Q swapped" : "";
    // The notes are empty without --doppler, so the list is tested before it is indexed.
    said += plan.dopplerNotes.empty() ? "" : plan.dopplerNotes[k];
    return {std::move(output), said, dataRemark(recording)};
}

}  // namespace

platform::Expected<ExtractPlan, Refusal> planExtract(const Input& input,
                                                     const ExtractOptions& options) {
    const wav::Recording& recording = input.recording;
    // The planned sizes count 4 bytes a frame, which holds for this format alone. The format must
    // be present, as it is dereferenced without a test.
    if (!wav::isComplexInt16(*recording.report.format)) {
        return refusalAbout(input.path,
                            "its samples are not 16-bit 2-channel PCM: import it first");
    }
    const std::uint32_t rate = recording.rate();
    // True only for a width given as 0: an absent one means the whole band and passes.
    if (options.width == 0u) {
        return refusalAbout(input.path, "a width of 0 Hz keeps nothing");
    }
    // 0 where there is none: GCC 12 takes an optional here for uninitialised.
    const std::uint32_t centre = recording.centreFrequency().value_or(0);
    const std::uint32_t width = options.width.value_or(rate);
    ExtractPlan plan;
    platform::Expected<std::vector<std::int64_t>, Refusal> offsets =
        channelOffsets(input, options, centre, width);
    if (!offsets) {
        return offsets.error();
    }
    plan.offsets = std::move(*offsets);
    platform::Expected<std::uint32_t, Refusal> outputRate = outputRateOf(input, options, width);
    if (!outputRate) {
        return outputRate.error();
    }
    if (options.dc && rate < MIN_DC_RATE) {
        return refusalAbout(input.path, "--dc needs a rate of at least " + hertzOf(MIN_DC_RATE) +
                                            ", to tell a drift below 1 Hz from 50 Hz");
    }
    platform::Expected<Span, Refusal> span = resolveSpan(input, options.from, options.to);
    if (!span) {
        return span.error();
    }
    plan.first = span->first;
    plan.spanFrames = span->frames;
    if (!options.width) {
        // The output rate equals the input rate here, so up and down both become 1 below and the
        // output has as many frames as the span.
        plan.filter.inputRate = rate;  // nothing to filter
    } else {
        plan.filter = dsp::designChannelAt(rate, *outputRate, width);
    }
    // ceil(span × up ÷ down) without a product past 64 bits: span = q × down + r.
    const std::uint64_t common = std::gcd(rate, *outputRate);
    const std::uint64_t up = *outputRate / common;
    const std::uint64_t down = rate / common;
    // With up 2 and down 3, a span of 10 frames gives 10 / 3 × 2 = 6, plus (1 × 2 + 2) / 3 = 1 for
    // the remainder: 7, the ceiling of 6.67.
    plan.outputFrames =
        plan.spanFrames / down * up + (plan.spanFrames % down * up + down - 1) / down;
    plan.dc = options.dc;
    plan.swapIq = options.swapIq;
    // Decibels of amplitude, hence the 20: 0 dB is a factor of 1 and 20 dB a factor of 10. Each
    // channel starts with the same gain.
    plan.gains.assign(options.channels.size(), std::pow(10.0, options.gainDb / 20));
    plan.gainAuto = options.gainAuto;
    // Placed after the span is known, which the rotations depend on, and before the outputs, whose
    // text includes the notes.
    if (options.doppler) {
        if (platform::Expected<void, Refusal> doppler =
                planChannelsDoppler(input, *options.doppler, centre, plan);
            !doppler) {
            return doppler.error();
        }
    }
    std::optional<wav::RecordingTimes> times;
    if (std::optional<wav::Milliseconds> recordingStart = recording.start()) {
        // The end is counted from the output's own frames and rate, not from the span, so it
        // agrees with the file's length after rounding up: 7 frames at 32000 Hz last slightly
        // longer than the 10 at 48000 Hz they came from.
        wav::Milliseconds start = wav::instantAfterFrames(*recordingStart, plan.first, rate);
        times = wav::RecordingTimes{
            wav::toSystemTime(start),
            wav::toSystemTime(wav::instantAfterFrames(start, plan.outputFrames, *outputRate))};
    }
    // Comes last, as channelOutput reads the offsets, the output length, the DC and I/Q flags and
    // the Doppler notes from the plan.
    for (std::size_t k = 0; k < plan.offsets.size(); ++k) {
        plan.outputs.push_back(channelOutput(input, options, plan, k, centre, *outputRate, times));
    }
    return plan;
}

}  // namespace edit
