// extract: narrow channels out of a wide recording, each at its own centre and a lower rate, with
// exact times. The plan (which rate, which stages, which outputs), pure; the run that filters them
// is extraction.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dsp/channel.h"
#include "dsp/shift.h"
#include "edit/plan/doppler.h"
#include "edit/plan/plans.h"
#include "platform/file.h"

namespace edit {

struct ExtractChannel {
    std::optional<std::uint32_t> centre;  // --centre FREQ
    std::int64_t offset = 0;              // --offset HZ, when there is no centre
};

struct ExtractOptions {
    std::vector<ExtractChannel> channels;  // in command-line order
    // None: the whole band, at the recording's own rate and centre.
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> rate;
    bool dc = false;      // --dc: the recording's DC offset taken out before the shift
    bool swapIq = false;  // --swap-iq: its I and Q exchanged before anything else
    // --doppler: each channel's centre the frequency the satellite sends, the shift taken out.
    std::optional<DopplerOptions> doppler;
    double gainDb = 0;
    bool gainAuto =
        false;  // --gain auto: each channel's peak put at -1 dBFS, found by a first pass
    CutPoint from{CutPoint::Kind::seconds, {0, 0}, 0, "0"};
    CutPoint to{CutPoint::Kind::end, {0, 0}, 0, "end"};
    std::optional<std::string> output;
};

struct ExtractPlan {
    dsp::ChannelFilter filter;
    std::uint64_t first = 0;  // the span's first frame
    std::uint64_t spanFrames = 0;
    std::uint64_t outputFrames = 0;  // ceil(spanFrames × output rate ÷ input rate)
    bool dc = false;
    bool swapIq = false;
    std::vector<std::shared_ptr<const dsp::DopplerRotation>>
        rotations;                          // each channel's, with --doppler
    std::vector<std::string> dopplerNotes;  // and what its line says of it
    std::vector<double> gains;              // each channel's, as a factor
    bool gainAuto = false;                  // the gains are to be found by a first pass
    std::vector<std::int64_t> offsets;      // each channel's, from the recording's centre
    // Each channel's output: name, header, times; its one range is the channel's samples, input
    // 1 + k of the run (input 0 being the recording).
    Plan outputs;
};

// The output rates a recording at `rate` gives a band of `width` by whole factors: rate ÷ D,
// whole D, at least 1.2 × width, the highest first. The last is the default; any rate from
// 1.2 × width up to the recording's is allowed.
std::vector<std::uint32_t> allowedRates(std::uint32_t rate, std::uint32_t width);

// "137912500 Hz", as the lines and refusals write hertz.
std::string hertzOf(std::int64_t value);

// What the line says of a recording whose data does not end where its header says ("" where it
// does).
std::string dataRemark(const wav::Recording& recording);

platform::Expected<ExtractPlan, Refusal> planExtract(const Input& input,
                                                     const ExtractOptions& options);

}  // namespace edit
