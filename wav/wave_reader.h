// Reading an I/Q WAV file back: its container, format, "auxi" times and frequency, and where its
// data lies and whether all of it is there. The bytes come from anyone, so every size is checked
// against the file before it is used, and only the header chunks are read: never the payload.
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

namespace wav {

// Reads up to buffer.size() bytes at `offset`: the count read, or nothing on an error.
using ReadAt =
    std::function<std::optional<std::size_t>(std::uint64_t offset, std::span<std::byte> buffer)>;

enum class Container { riff, rf64 };

struct FormatChunk {
    std::uint16_t formatTag = 0;  // for WAVE_FORMAT_EXTENSIBLE, the tag of its sub-format
    bool extensible = false;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint64_t bodyOffset = 0;  // where its body lies, to be copied as it stands
    std::uint32_t size = 0;
};

// The two kinds of "auxi" body recorders write: binary times and frequencies, or XML text.
struct AuxiChunk {
    std::uint32_t size = 0;
    bool isXml = false;
    std::optional<RecordingTimes> times;  // from a binary body long enough to hold them
    std::optional<std::uint32_t> frequency;
    std::optional<std::uint32_t> secondFrequency;  // body offset 60
    std::uint64_t bodyOffset = 0;                  // where its body lies, to be copied as it stands
};

struct DataChunk {
    std::uint64_t offset = 0;    // of its first byte in the file
    std::uint64_t declared = 0;  // its size as the header gives it
    std::uint64_t present = 0;   // how many of those bytes the file holds
    // Bytes after the declared end that are the recording's own: they run to the end of the file
    // and are no chunks. A recorder whose size wrapped past 4 GiB, was capped or never written
    // leaves them; the header does not count them.
    std::uint64_t beyond = 0;
    // Bytes after the data too few for a chunk or a frame: neither data nor a problem.
    std::uint64_t stray = 0;

    // The bytes of the recording the file really holds.
    std::uint64_t there() const { return present + beyond; }
};

enum class ReadProblem {
    none,
    cannotRead,  // the file could not be read
    notWave,     // not a RIFF or RF64 WAVE file
};

// One text of a "LIST" "INFO" chunk: its id ("ICRD", "ICMT") and its words.
struct InfoText {
    std::string id;
    std::string text;
};

struct WaveReport {
    ReadProblem problem = ReadProblem::none;
    Container container = Container::riff;
    std::optional<FormatChunk> format;
    std::optional<AuxiChunk> auxi;
    std::optional<DataChunk> data;
    std::vector<InfoText> info;  // an audio file's LIST INFO, in order
    std::uint64_t fileSize = 0;  // of the whole file, as read
};

// A file's reads by offset, as the reader takes them.
ReadAt readerOf(platform::Source& source);

// Reads exactly `count` bytes at `offset`, or nothing when the file ends first or a read fails.
std::optional<std::vector<std::uint8_t>> readBytes(const ReadAt& readAt, std::uint64_t offset,
                                                   std::size_t count);

// Whether the data is what capwav writes: 16-bit integer I/Q pairs, two channels of PCM.
bool isComplexInt16(const FormatChunk& format);

// Walks the chunks of a file of `fileSize` bytes: in any order after "WAVE", unknown ones
// skipped, odd sizes padded, sizes of RF64 taken from "ds64".
WaveReport readWave(const ReadAt& readAt, std::uint64_t fileSize);

}  // namespace wav
