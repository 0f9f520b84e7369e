// --doppler: the shift a satellite's motion puts on each channel through the span, from its TLE
// and the station's place or from a table, as the rotations that take it out. Pure: the file's text
// in, the rotations and the line's words out, or what is wrong.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/doppler.h"
#include "dsp/earth.h"
#include "platform/expected.h"
#include "wav/recording_times.h"

namespace edit {

struct DopplerOptions {
    std::string path;  // FILE, as given
    std::string text;  // what it holds
    std::optional<std::string> satellite;
    std::optional<dsp::Site> site;
    double clockOffset = 0;  // seconds the recording's clock was ahead of UTC
};

struct ChannelDoppler {
    std::shared_ptr<const dsp::DopplerRotation> rotation;
    // ", Doppler from ISS (ZARYA) at 52.52,13.40,40: -3,412 to +3,398 Hz"
    std::string note;
};

// The rotation of each channel sent at `sent[k]` Hz, over frames [first, first + frames) of a
// recording at `rate` whose frame 0 its clock puts at `start`; or what is wrong, worded whole.
platform::Expected<std::vector<ChannelDoppler>, std::string> planDoppler(
    const DopplerOptions& options, wav::Milliseconds start, std::uint32_t rate, std::uint64_t first,
    std::uint64_t frames, const std::vector<double>& sent);

}  // namespace edit
