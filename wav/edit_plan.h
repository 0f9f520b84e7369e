// New recordings made of existing ones without touching a sample. An edit is a plan: for each
// output its name, its header bytes and the ranges of the inputs that follow, made by pure code
// from the inputs' reports and chunk bodies. The executor (executor.h) writes any plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wav/recording.h"
#include "wav/sample_conversion.h"
#include "wav/wave_output.h"

namespace wav {

// Bytes of one input that go into an output: as they stand, or converted to 16-bit samples.
struct InputRange {
    std::size_t input = 0;  // which of the edit's inputs
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // of the input's bytes, whole samples
    SampleFormat format = SampleFormat::signed16;

    // The bytes the range becomes in the output.
    std::uint64_t outputLength() const { return convertedLength(format, length); }
};

// What an output's "auxi" says of its times.
enum class AuxiNote {
    none,        // the output has no "auxi"
    times,       // a binary "auxi" with the output's start and stop
    copied,      // a binary "auxi" whose start is not a valid time, copied unchanged
    xmlLeftOut,  // the input's XML "auxi" was left out
    xmlKept,     // an XML "auxi" copied as it stands (a mend)
};

struct PlannedOutput {
    std::string path;
    std::vector<std::uint8_t> header;
    std::vector<InputRange> ranges;
    std::uint64_t frames = 0;
    bool rf64 = false;
    AuxiNote auxi = AuxiNote::none;
    std::optional<RecordingTimes> times;  // with AuxiNote::times, or a mend's as they stand
    // The modification time the file is given before it is committed, where the plan sets one.
    std::optional<std::chrono::sys_time<std::chrono::milliseconds>> modified;

    std::uint64_t dataBytes() const;
};

// The header of `frames` frames of data behind `chunks`, and whether it is RF64.
PlannedOutput plannedWith(std::string path, std::span<const HeaderChunk> chunks,
                          std::uint64_t frames, std::uint16_t frameSize);

// Whether the header's sizes do not match the data the file holds.
bool needsMending(const WaveReport& report);

// A whole copy of a recording that outgrew its header or lost its end: the same "fmt " and
// "auxi" as they stand, then the data really there in whole frames; and the part of a frame at
// the end that is left out.
struct MendPlan {
    PlannedOutput output;
    std::uint64_t leftOut = 0;
};
MendPlan planMend(const Recording& recording, std::size_t input, std::string path);

}  // namespace wav
