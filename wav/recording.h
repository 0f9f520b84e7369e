// An input WAV file as the edits see it: its report and the bodies of its header chunks, read
// without the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file.h"
#include "wav/recording_times.h"
#include "wav/wave_reader.h"

namespace wav {

// More than any recorder writes: a larger header chunk is not read blindly into memory.
inline constexpr std::uint32_t LARGEST_HEADER_CHUNK = 1024 * 1024;

// An input WAV file as an edit sees it: its report and the bodies of its header chunks.
struct Recording {
    WaveReport report;
    std::vector<std::uint8_t> format;               // the "fmt " body as it stands
    std::optional<std::vector<std::uint8_t>> auxi;  // the "auxi" body, if there is one

    std::uint16_t frameSize() const { return report.format->blockAlign; }
    std::uint32_t rate() const { return report.format->sampleRate; }
    // The whole frames the file really holds, wherever its header says the data ends.
    std::uint64_t frames() const { return report.data->there() / frameSize(); }
    // A binary "auxi" body long enough for its times (an XML one is not).
    bool hasBinaryAuxi() const;
    bool hasXmlAuxi() const { return auxi && report.auxi && report.auxi->isXml; }
    // The recording's start from a binary "auxi", when it is a valid time.
    std::optional<Milliseconds> start() const;
    // The centre frequency at "auxi" offset 32.
    std::optional<std::uint32_t> centreFrequency() const;
};

enum class RecordingProblem {
    none,
    notWave,         // not a WAVE file that can be read
    noFrames,        // no format to take frames from, or no data chunk
    chunksTooLarge,  // a "fmt " or "auxi" larger than LARGEST_HEADER_CHUNK
    cannotRead,      // its header chunks could not be read
};

struct LoadedRecording {
    Recording recording;
    RecordingProblem problem = RecordingProblem::none;
};

// Reads the report and the header chunks' bodies; never the payload.
LoadedRecording loadRecording(platform::Source& source);
// The same for a report already read from `source`: only the bodies are read.
LoadedRecording loadRecording(platform::Source& source, WaveReport report);

}  // namespace wav
