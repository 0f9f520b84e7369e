#include "edit/plan/demod.h"

#include <cmath>
#include <numbers>
#include <numeric>

#include "dsp/dc_offset.h"
#include "platform/paths.h"
#include "wav/audio_output.h"
#include "wav/auxi.h"
#include "wav/wave_output.h"

namespace edit {
namespace {

// Each mode's name and defaults: the width kept before demodulation, FM's deviation at full
// scale and its de-emphasis (broadcast FM's 50 µs; 75 in the Americas is given).
struct ModeRow {
    DemodMode mode;
    std::string_view name;
    std::uint32_t width;
    std::uint32_t deviation;
    double deemphasisUs;
};
constexpr ModeRow MODES[] = {
    {DemodMode::fm, "fm", 12'500, 5'000, 0}, {DemodMode::wfm, "wfm", 200'000, 75'000, 50},
    {DemodMode::am, "am", 10'000, 0, 0},     {DemodMode::usb, "usb", 3'000, 0, 0},
    {DemodMode::lsb, "lsb", 3'000, 0, 0},
};

// Broadcast FM's mono audio, to 15 kHz.
constexpr std::uint32_t WFM_AUDIO_HZ = 15'000;
// The audio's filter: far below what 16 bits show of a decoder's tones.
constexpr double AUDIO_ATTENUATION_DB = 80;
// Full deviation, and 100 % AM, at half the 16-bit scale: 6 dB of room for more.
constexpr double HALF_SCALE = 32767 * 0.5;

const ModeRow& rowOf(DemodMode mode) {
    for (const ModeRow& row : MODES) {
        if (row.mode == mode) {
            return row;
        }
    }
    return MODES[0];
}

// The audio the mode keeps, both sides of 0 Hz as a channel's band is counted: twice its top.
std::uint32_t audioBandBothSides(DemodMode mode, std::uint32_t width) {
    switch (mode) {
        case DemodMode::wfm:
            return 2 * WFM_AUDIO_HZ;
        case DemodMode::usb:
        case DemodMode::lsb:
            return 2 * width;  // the sideband is the audio, from 0 Hz
        case DemodMode::fm:
        case DemodMode::am:
            break;
    }
    return width;
}

}  // namespace

std::optional<DemodMode> modeNamed(std::string_view name) {
    for (const ModeRow& row : MODES) {
        if (row.name == name) {
            return row.mode;
        }
    }
    return std::nullopt;
}

std::string_view nameOf(DemodMode mode) {
    return rowOf(mode).name;
}

bool isFm(DemodMode mode) {
    return mode == DemodMode::fm || mode == DemodMode::wfm;
}

namespace {

// The channel as extract takes it: SSB's centred on its sideband's middle, the carrier at its
// edge; at the lowest whole-factor rate that holds the band and is at least the audio's.
ExtractOptions channelOptions(const DemodOptions& options, std::int64_t sideband,
                              std::optional<std::uint32_t> centre, std::uint32_t rate,
                              std::uint32_t width) {
    ExtractOptions channel;
    if (options.channel.centre && centre) {
        channel.channels.push_back(
            {std::nullopt, static_cast<std::int64_t>(*options.channel.centre) -
                               static_cast<std::int64_t>(*centre) + sideband});
    } else if (options.channel.centre) {
        channel.channels.push_back(options.channel);  // refused there: no centre to go by
    } else {
        channel.channels.push_back({std::nullopt, options.channel.offset + sideband});
    }
    channel.width = width;
    for (std::uint32_t r : allowedRates(rate, width)) {
        if (r >= options.rate) {
            channel.rate = r;
        }
    }
    channel.from = options.from;
    channel.to = options.to;
    channel.doppler = options.doppler;
    return channel;
}

// The channel's frames the audio needs: as far as its filter reaches past the span, and AM's
// carrier past that.
std::uint64_t channelFramesNeeded(const DemodPlan& plan) {
    std::uint64_t needed =
        plan.audioFrames == 0
            ? 0
            : static_cast<std::uint64_t>(std::max<std::int64_t>(
                  0,
                  dsp::inputFor(plan.audio, 0, static_cast<std::int64_t>(plan.audioFrames)).last +
                      1));
    if (plan.mode == DemodMode::am) {
        needed += static_cast<std::uint64_t>(
            dsp::DcOffset::blocksFor(plan.channelRate, 0, 0, AM_CARRIER_STOP_HZ).last *
            dsp::dcBlockLength(plan.channelRate));
    }
    return needed;
}

// The scale from the demodulator's values to 16 bits, and FM's de-emphasis.
void setScale(const DemodOptions& options, const ModeRow& row, DemodPlan& plan) {
    const double gain = std::pow(10.0, options.gainDb / 20);
    switch (options.mode) {
        case DemodMode::fm:
        case DemodMode::wfm: {
            const double deviation = options.deviation.value_or(row.deviation);
            plan.scale = gain * HALF_SCALE * plan.channelRate / (2 * std::numbers::pi * deviation);
            const double us = options.deemphasisUs.value_or(row.deemphasisUs);
            if (us > 0) {
                plan.deemphasisSeconds = us * 1e-6;
            }
            break;
        }
        case DemodMode::am:
            plan.scale = gain * HALF_SCALE;
            break;
        case DemodMode::usb:
        case DemodMode::lsb:
            plan.scale = gain;
            break;
    }
}

// The audio file: its name, its 44 bytes, its LIST chunk with the start and what it is, its
// modification time the stop, and its line's note; or that it would not fit a RIFF.
platform::Expected<void, Refusal> setAudioOutput(const Input& input, const DemodOptions& options,
                                                 const ModeRow& row,
                                                 std::optional<std::uint32_t> centre,
                                                 DemodPlan& plan) {
    const wav::Recording& recording = input.recording;
    const std::uint32_t rate = recording.rate();
    std::optional<std::int64_t> carrier;
    if (centre) {
        carrier = static_cast<std::int64_t>(*centre) + plan.channel.offsets.front() - plan.sideband;
    }
    // In steps: GCC 12 sees a false overlap in a literal + std::string.
    std::string suffix = ".";
    suffix += row.name;
    suffix += ".wav";
    std::string path;
    if (options.output) {
        path = *options.output;
    } else if (carrier) {
        std::string ending = ".";
        ending += std::to_string(*carrier) + "Hz" + suffix;
        path = platform::besidePath(input.path, ending);
    } else {
        std::string ending = ".channel1";
        ending += suffix;
        path = platform::besidePath(input.path, ending);
    }
    const std::string where =
        carrier ? hertzOf(*carrier)
                : "offset " + hertzOf(plan.channel.offsets.front() - plan.sideband);
    std::optional<wav::RecordingTimes> times;
    std::optional<std::string> created;
    if (std::optional<wav::Milliseconds> recordingStart = recording.start()) {
        const wav::Milliseconds start =
            wav::instantAfterFrames(*recordingStart, plan.channel.first, rate);
        const wav::Milliseconds stop =
            wav::instantAfterFrames(start, plan.audioFrames, options.rate);
        times = wav::RecordingTimes{wav::toSystemTime(start), wav::toSystemTime(stop)};
        created = wav::isoTime(start);
        plan.output.planned.modified = stop;
    }
    std::string comment = where + " ";
    comment += row.name;
    comment += " from " + platform::fileNameOf(input.path);
    plan.list = wav::listInfoChunk(created, comment);
    if (plan.audioFrames > wav::mostAudioFrames(plan.list.size())) {
        return refusalAbout(input.path, "its audio of " + std::to_string(plan.audioFrames) +
                                            " frames would not fit the 4 GiB of a RIFF: give a "
                                            "shorter span (--from, --to)");
    }
    wav::PlannedOutput& planned = plan.output.planned;
    planned.path = path;
    planned.header = wav::audioHeader(options.rate, plan.audioFrames, plan.list.size());
    planned.frames = plan.audioFrames;
    planned.ranges.push_back({1, 0, 2 * plan.audioFrames + plan.list.size()});
    planned.auxi = times ? wav::AuxiNote::times : wav::AuxiNote::none;
    planned.times = times;
    std::string note = "; ";
    note += row.name;
    note += ", " + where + ", " + hertzOf(options.rate) + " audio from " + hertzOf(rate);
    if (!plan.channel.dopplerNotes.empty()) {
        note += plan.channel.dopplerNotes.front();
    }
    plan.output.note = note;
    plan.output.remarks = dataRemark(recording);
    return {};
}

}  // namespace

platform::Expected<DemodPlan, Refusal> planDemod(const Input& input, const DemodOptions& options) {
    const wav::Recording& recording = input.recording;
    const std::uint32_t rate = recording.rate();
    const ModeRow& row = rowOf(options.mode);
    const std::uint32_t width = options.width.value_or(row.width);
    const std::uint32_t both = audioBandBothSides(options.mode, width);
    // 1.2 × the audio's band, both sides, rounded up: room for the filter's edge, as extract's.
    const std::uint64_t least = (std::uint64_t{both} * 6 + 4) / 5;
    if (width > 0 && options.rate < least) {
        std::string top = std::to_string(both / 2) + (both % 2 != 0 ? ".5" : "");
        std::string why = hertzOf(options.rate) + " cannot hold ";
        why += row.name;
        why += " audio of " + top + " Hz: it needs at least " + hertzOf(least);
        return refusalAbout(input.path, why);
    }
    if (options.rate > rate) {
        return refusalAbout(input.path, hertzOf(options.rate) +
                                            " is above the recording's own rate, " + hertzOf(rate));
    }
    DemodPlan plan;
    plan.mode = options.mode;
    if (options.mode == DemodMode::usb) {
        plan.sideband = width / 2;
    } else if (options.mode == DemodMode::lsb) {
        plan.sideband = -static_cast<std::int64_t>(width / 2);
    }
    const std::optional<std::uint32_t> centre = recording.centreFrequency();
    const ExtractOptions channel = channelOptions(options, plan.sideband, centre, rate, width);
    platform::Expected<ExtractPlan, Refusal> extracted = planExtract(input, channel);
    if (!extracted) {
        return extracted.error();
    }
    plan.channel = std::move(*extracted);
    plan.channelRate = *channel.rate;
    plan.audio = dsp::designChannelAt(plan.channelRate, options.rate, both, AUDIO_ATTENUATION_DB,
                                      isFm(options.mode));
    const std::uint64_t common = std::gcd(rate, options.rate);
    const std::uint64_t up = options.rate / common;
    const std::uint64_t down = rate / common;
    const std::uint64_t span = plan.channel.spanFrames;
    plan.audioFrames = span / down * up + (span % down * up + down - 1) / down;
    plan.channel.outputFrames = std::max(plan.channel.outputFrames, channelFramesNeeded(plan));
    setScale(options, row, plan);
    if (platform::Expected<void, Refusal> output =
            setAudioOutput(input, options, row, centre, plan);
        !output) {
        return output.error();
    }
    return plan;
}

}  // namespace edit
