// demod: a channel of a recording demodulated to audio (FM, broadcast FM, AM, the upper or lower
// sideband) that decoders and players take, its times kept. The plan, pure: the channel as
// extract would make it at a rate the demodulator can use, the filter from there to the audio's
// rate, the scale, and the output; demodulation.h runs it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/channel.h"
#include "edit/plan/extract.h"
#include "edit/plan/plans.h"

namespace edit {

enum class DemodMode { fm, wfm, am, usb, lsb };

// AM's carrier is its envelope's mean, the estimate down from here so that the audio keeps 30 Hz
// and up.
inline constexpr double AM_CARRIER_STOP_HZ = 30;

std::optional<DemodMode> modeNamed(std::string_view name);
std::string_view nameOf(DemodMode mode);
// Whether --deviation and --deemphasis are the mode's.
bool isFm(DemodMode mode);

struct DemodOptions {
    ExtractChannel channel;
    DemodMode mode = DemodMode::fm;
    std::optional<std::uint32_t> width;  // the mode's own by default
    std::uint32_t rate = 48'000;
    std::optional<std::uint32_t> deviation;
    std::optional<double> deemphasisUs;
    double gainDb = 0;
    CutPoint from{CutPoint::Kind::seconds, {0, 0}, 0, "0"};
    CutPoint to{CutPoint::Kind::end, {0, 0}, 0, "end"};
    std::optional<std::string> output;
    std::optional<DopplerOptions> doppler;
};

struct DemodPlan {
    DemodMode mode = DemodMode::fm;
    // The channel at its own rate, as far past the span as the audio's filter reaches.
    ExtractPlan channel;
    std::uint32_t channelRate = 0;
    // From the demodulated values at the channel's rate to the audio's; for FM they stand half a
    // sample early, the phase step into each sample.
    dsp::ChannelFilter audio;
    double scale = 1;  // a demodulated value to the 16-bit scale, --gain included
    std::optional<double> deemphasisSeconds;
    std::int64_t sideband = 0;  // usb and lsb: the channel's centre from the carrier, in Hz
    std::uint64_t audioFrames = 0;
    std::vector<std::uint8_t> list;  // the LIST chunk after the samples
    // Its one range is input 1: the samples, then the LIST chunk.
    Output output;
};

platform::Expected<DemodPlan, Refusal> planDemod(const Input& input, const DemodOptions& options);

}  // namespace edit
