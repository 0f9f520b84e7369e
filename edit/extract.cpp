/*
 * Plans the extraction of channels from one recording without writing anything. planExtract checks
 * the format, settles the output rate from allowedRates, then checks each channel's place in the
 * band, and returns a refusal at the first thing that does not hold. Only when all channels have
 * passed does it resolve the span, design the one filter they share and build an output for each.
 * Offsets, gains and outputs are kept in the order of the channels asked for, so one index serves
 * for all three.
 */
#include "edit/extract.h"

#include <algorithm>
#include <cmath>

#include "platform/paths.h"
#include "wav/auxi.h"
#include "wav/wave_output.h"

namespace edit {
namespace {

std::string hz(std::int64_t value) {
    return std::to_string(value) + " Hz";
}

// What the line says of a recording whose data does not end where its header says.
std::string dataRemark(const wav::Recording& recording) {
    // Needs a recording whose report has a data chunk; the pointer isn't tested here.
    const wav::DataChunk& data = *recording.report.data;
    // Data past the declared end is looked at first, then data cut short. Where neither holds, the
    // remark is empty and the line says nothing of it.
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

}  // namespace

std::vector<std::uint32_t> allowedRates(std::uint32_t rate, std::uint32_t width) {
    std::vector<std::uint32_t> rates;
    // Rates fall as d grows, which gives the order and lets the loop stop at the first one too
    // low. For a rate of 48000 and a width of 10000 it keeps 48000, 24000, 16000 and 12000, then
    // stops at 9600. A rate of 0 gives an empty list.
    for (std::uint32_t d = 1; d <= rate; ++d) {
        if (rate % d != 0) {
            continue;
        }
        std::uint64_t out = rate / d;
        // The 1.2 is tested in whole numbers, so the limit itself passes: 12000 × 5 equals 10000 ×
        // 6. The 64 bits keep a large width from overflowing when multiplied.
        if (out * 5 < std::uint64_t{width} * 6) {
            break;  // below 1.2 × width, as every larger D is
        }
        rates.push_back(static_cast<std::uint32_t>(out));
    }
    return rates;
}

platform::Expected<ExtractPlan, Refusal> planExtract(const Input& input,
                                                     const ExtractOptions& options) {
    const wav::Recording& recording = input.recording;
    const wav::FormatChunk& format = *recording.report.format;
    if (!wav::isComplexInt16(format)) {
        return refusalAbout(input.path,
                            "its samples are not 16-bit 2-channel PCM: import it first");
    }
    const std::uint32_t rate = recording.rate();
    // Has to come before allowedRates: against a width of 0 no rate is too low, and each divisor
    // of the rate would be accepted.
    if (options.width == 0) {
        return refusalAbout(input.path, "a width of 0 Hz keeps nothing");
    }
    std::vector<std::uint32_t> rates = allowedRates(rate, options.width);
    if (rates.empty()) {
        return refusalAbout(input.path,
                            "a band of " + hz(options.width) +
                                " needs a rate of at least 1.2 times it, and the recording's is " +
                                hz(rate));
    }
    // The lowest allowed rate is the default, being last in a list that runs downwards.
    std::uint32_t outputRate = rates.back();
    if (options.rate) {
        auto exact = std::find(rates.begin(), rates.end(), *options.rate);
        if (exact == rates.end()) {
            std::string nearest;
            // The list runs downwards, so searching from its end finds the smallest rate above the
            // one asked for, and searching from its front the largest below. With 48000, 24000,
            // 16000 and 12000 allowed, asking for 20000 names 16000 and 24000. At least one is
            // found, since the list is not empty and holds no exact match.
            auto above = std::find_if(rates.rbegin(), rates.rend(),
                                      [&](std::uint32_t r) { return r > *options.rate; });
            auto below = std::find_if(rates.begin(), rates.end(),
                                      [&](std::uint32_t r) { return r < *options.rate; });
            bool both = below != rates.end() && above != rates.rend();
            if (below != rates.end()) {
                nearest += hz(*below);
            }
            if (above != rates.rend()) {
                nearest += (nearest.empty() ? "" : " and ") + hz(*above);
            }
            return refusalAbout(
                input.path, hz(*options.rate) + " is not a rate this recording gives a band of " +
                                hz(options.width) + " (" + hz(rate) +
                                " divided by a whole number, at least 1.2 times the band): " +
                                (both ? "the nearest are " : "the nearest is ") + nearest);
        }
        outputRate = *options.rate;
    }
    // 0 where there is none: GCC 12 takes an optional here for uninitialised.
    const std::uint32_t centre = recording.centreFrequency().value_or(0);
    ExtractPlan plan;
    for (std::size_t k = 0; k < options.channels.size(); ++k) {
        const ExtractChannel& channel = options.channels[k];
        std::int64_t offset = channel.offset;
        if (channel.centre) {
            if (centre == 0) {
                return refusalAbout(
                    input.path,
                    "--centre needs the recording's centre, and it has no binary auxi "
                    "that gives one: give --offset");
            }
            // Both sides are widened to signed 64 bits first: a channel below the recording's
            // centre has a negative offset, which unsigned subtraction would wrap.
            offset = static_cast<std::int64_t>(*channel.centre) - static_cast<std::int64_t>(centre);
        }
        // |offset| + width/2 > rate/2, in integers.
        if (2 * std::abs(offset) + options.width > static_cast<std::int64_t>(rate)) {
            // A band that just touches the edge is allowed. At a rate of 48000 and a width of
            // 10000, an offset of 19000 makes 48000 and passes, while 19001 makes 48002 and is
            // refused.
            return refusalAbout(input.path,
                                "the band of " + hz(options.width) + " at " +
                                    (centre != 0 ? hz(centre + offset) : "offset " + hz(offset)) +
                                    " reaches past the recording's own, " + hz(rate) + " wide");
        }
        // The auxi holds a centre of 1 to 4294967295 Hz: a channel at 0 Hz or below, or past
        // that, would be written at a frequency it is not.
        const std::int64_t channelCentre = static_cast<std::int64_t>(centre) + offset;
        // Skipped where the centre is unknown, as the channel is then named by its offset and no
        // frequency is written for it.
        if (centre != 0 && (channelCentre < 1 ||
                            channelCentre > static_cast<std::int64_t>(wav::MAX_FREQUENCY_HZ))) {
            return refusalAbout(input.path, "a channel at " + hz(channelCentre) +
                                                " cannot be written: its centre must be from 1 to "
                                                "4294967295 Hz");
        }
        plan.offsets.push_back(offset);
    }
    platform::Expected<Span, Refusal> span = resolveSpan(input, options.from, options.to);
    if (!span) {
        return span.error();
    }
    plan.first = span->first;
    plan.spanFrames = span->frames;
    // Divides exactly, because outputRate was taken from allowedRates or found in its list.
    const unsigned decimation = rate / outputRate;
    plan.filter = dsp::designChannel(rate, decimation, options.width);
    // Rounds up so that a last, partly filled step still gives a frame: 10 frames at a decimation
    // of 4 make 3.
    plan.outputFrames = (plan.spanFrames + decimation - 1) / decimation;
    // Decibels of amplitude, hence the 20: a gain of 20 dB is a factor of 10, and 0 dB a factor of
    // 1.
    plan.gains.assign(options.channels.size(), std::pow(10.0, options.gainDb / 20));
    plan.gainAuto = options.gainAuto;

    std::optional<wav::Milliseconds> recordingStart = recording.start();
    std::optional<wav::RecordingTimes> times;
    if (recordingStart) {
        wav::Milliseconds start = wav::instantAfterFrames(*recordingStart, plan.first, rate);
        // The end is counted from the output's own frames and rate, so it agrees with the samples
        // written. After the rounding up it can lie past the span's end, by less than one output
        // frame.
        times = wav::RecordingTimes{
            wav::toSystemTime(start),
            wav::toSystemTime(wav::instantAfterFrames(start, plan.outputFrames, outputRate))};
    }
    std::vector<std::uint8_t> fmt = wav::formatBody(outputRate);
    // A second loop, so that no output is built until the first has accepted every channel.
    for (std::size_t k = 0; k < plan.offsets.size(); ++k) {
        std::int64_t offset = plan.offsets[k];
        std::optional<std::int64_t> channelCentre;
        if (centre != 0) {
            channelCentre = static_cast<std::int64_t>(centre) + offset;
        }
        std::string path;
        if (options.output) {
            path = *options.output;
        } else if (channelCentre) {
            path =
                platform::besidePath(input.path, "." + std::to_string(*channelCentre) + "Hz.wav");
        } else {
            // Without a known centre the name carries the channel's position, counted from 1.
            path = platform::besidePath(input.path, ".channel" + std::to_string(k + 1) + ".wav");
        }
        std::vector<wav::HeaderChunk> chunks = {{"fmt ", fmt}};
        std::vector<std::uint8_t> auxi;
        wav::AuxiNote note = wav::AuxiNote::none;
        // New times are written only when there is a binary auxi to put them in and a valid start
        // to count from. Otherwise an XML auxi is left out, another one is copied unchanged, and a
        // recording with none gets none; the note records which case applied.
        if (recording.hasBinaryAuxi() && times) {
            // Its times from frames always; its centre where the recording has one.
            auxi = wav::auxiWithTimes(*recording.auxi, *times);
            if (channelCentre) {
                // The cast loses nothing, as the first loop refused centres outside 1 to
                // 4294967295.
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
        if (note == wav::AuxiNote::times) {
            output.times = times;
        }
        output.ranges.push_back({1 + k, 0, plan.outputFrames * 4});
        std::string said = channelCentre ? "; " + hz(*channelCentre) : "; offset " + hz(offset);
        said += ", " + hz(outputRate) + " from " + hz(rate);
        // `output` is moved from here, so anything to be set on it must come before this line.
        plan.outputs.push_back({std::move(output), said, dataRemark(recording)});
    }
    return plan;
}

}  // namespace edit
