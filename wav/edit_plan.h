// New recordings made of existing ones without touching a sample. An edit is a plan: for each
// output its name, its header bytes and the ranges of the inputs that follow, made by pure code
// from the inputs' reports and chunk bodies. One executor writes any plan, the way capwav writes
// its outputs: complete and on the disk under its name, or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"
#include "wav/recording_times.h"
#include "wav/sample_conversion.h"
#include "wav/wave_output.h"
#include "wav/wave_reader.h"

namespace wav {

// More than any recorder writes: a larger header chunk is not read blindly into memory.
inline constexpr std::uint32_t LARGEST_HEADER_CHUNK = 1024 * 1024;
// An "auxi" body shorter than this holds no start, stop and centre frequency.
inline constexpr std::size_t AUXI_TIMES_SIZE = 36;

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

// A binary "auxi" body with bytes 0 to 31 holding `times`; every other byte kept.
std::vector<std::uint8_t> auxiWithTimes(std::span<const std::uint8_t> auxi,
                                        const RecordingTimes& times);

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

    std::uint64_t dataBytes() const;
};

// The header of `frames` frames of data behind `chunks`, and whether it is RF64.
PlannedOutput plannedWith(std::string path, std::span<const HeaderChunk> chunks,
                          std::uint64_t frames, std::uint16_t frameSize);

// Whether the header's sizes do not match the data the file holds.
bool needsMending(const WaveReport& report);

// A whole copy of a recording that outgrew its header or lost its end: the same "fmt " and
// "auxi" as they stand, then the data really there in whole frames. `cutBytes` is set to the
// part of a frame at the end that is left out.
PlannedOutput planMend(const Recording& recording, std::size_t input, std::string path,
                       std::uint64_t& cutBytes);

enum class WriteOutcome {
    written,
    cannotCreate,  // the output could not be created
    leadsToInput,  // the output's name leads to one of the inputs
    readFailed,    // an input could not be read
    writeFailed,   // a write, the flush or the placing failed: the disk may be full
};

// What came of writing one output, and why it failed.
struct Written {
    WriteOutcome outcome = WriteOutcome::written;
    platform::Failure cause{};  // with cannotCreate, readFailed and writeFailed
    std::size_t input = 0;      // with readFailed: the input that could not be read
    std::uint64_t clipped = 0;  // samples limited or NaN in the ranges converted
};

// Told after each step of the copy: bytes of data copied of the output's total.
using CopyProgress = std::function<void(std::uint64_t copied, std::uint64_t total)>;

// Writes outputs side by side, for sources that feed several at once: each is created (never over
// any of `inputs`) and gets its header, then their ranges go a short turn each in turn, as they
// stand; then they are committed in order. One that fails leaves nothing of itself, and the others
// go on; the inputs that only it read are abandoned.
std::vector<Written> writeTogether(std::span<const PlannedOutput> outputs,
                                   std::span<platform::Source* const> inputs, platform::Disk& disk,
                                   std::span<std::byte> buffer, const CopyProgress& progress);

// Writes one planned output: creates it (never over any of `inputs`), sets its room aside,
// writes the header, copies each range from its offset in steps with write-back (in the kernel
// where it goes as it stands, through the converting source where it is converted), and commits
// it. Nothing is left of an output that fails.
Written writePlanned(const PlannedOutput& output, std::span<platform::Source* const> inputs,
                     platform::Disk& disk, std::span<std::byte> buffer,
                     const CopyProgress& progress);

}  // namespace wav
