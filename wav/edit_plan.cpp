/*
 * Plans the mended copy of a recording: a rebuilt header, then one range over the whole frames
 * present. plannedWith() makes the header and leaves the ranges to its caller, so dataBytes() is 0
 * until they are added.
 */
#include "wav/edit_plan.h"

#include <string_view>

namespace wav {

std::uint64_t PlannedOutput::dataBytes() const {
    std::uint64_t total = 0;
    for (const InputRange& range : ranges) {
        total += range.outputLength();
    }
    return total;
}

PlannedOutput plannedWith(std::string path, std::span<const HeaderChunk> chunks,
                          std::uint64_t frames, std::uint16_t frameSize) {
    PlannedOutput output;
    output.path = std::move(path);
    output.frames = frames;
    output.header = buildHeader(chunks, frames * frameSize, frames);
    // Read back from the finished header, so the flag cannot disagree with the bytes.
    output.rf64 =
        std::string_view(reinterpret_cast<const char*>(output.header.data()), 4) == "RF64";
    return output;
}

bool needsMending(const WaveReport& report) {
    return report.problem == ReadProblem::none && report.data &&
           (report.data->beyond > 0 || report.data->present < report.data->declared);
}

// The report must have a data chunk, as it has where needsMending() says yes.
MendPlan planMend(const Recording& recording, std::size_t input, std::string path) {
    const DataChunk& data = *recording.report.data;
    std::vector<HeaderChunk> chunks = {{"fmt ", recording.format}};
    if (recording.auxi) {
        chunks.push_back({"auxi", *recording.auxi});
    }
    PlannedOutput output =
        plannedWith(std::move(path), chunks, recording.frames(), recording.frameSize());
    output.ranges.push_back({input, data.offset, recording.frames() * recording.frameSize()});
    if (recording.hasXmlAuxi()) {
        // XML is asked about first, so that an XML body is noted as kept whether or not it gives a
        // start.
        output.auxi = AuxiNote::xmlKept;
    } else if (recording.start()) {
        output.auxi = AuxiNote::times;
        output.times = recording.report.auxi->times;
    } else if (recording.auxi) {
        output.auxi = AuxiNote::copied;
    }
    // With 102,403 bytes there and frames of 4, 3 are left out.
    return {std::move(output), data.there() % recording.frameSize()};
}

}  // namespace wav
