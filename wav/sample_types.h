// Every kind of I/Q sample capwav reads or writes, in one table as libsndfile keeps its formats: a
// row a kind, with its SigMF datatype, the bytes of one value, the name --type and export give
// it, what capwav's own captures and recorders' names end in, and the words for its conversion.
// Import, export, the recorders' names, capwav's extensions and SigMF all read it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace wav {

// Every kind of sample that becomes a little-endian 16-bit one, each by one formula. "round" is
// half away from zero throughout.
enum class SampleFormat {
    signed16,      // the payload is the capture's bytes unchanged
    unsigned8,     // each sample becomes (v - 128) * 256
    signed8,       // each sample becomes v * 256
    float32,       // little-endian, full scale +-1.0: round(x * 32768), limited; NaN 0
    signed16be,    // byte-swapped
    unsigned16,    // v - 32768, little-endian
    unsigned16be,  // the same, big-endian
    signed24,      // little-endian (WAV's 24-bit PCM): round(v / 256), limited to 32767
    signed32,      // little-endian: round(v / 65536), limited to 32767
    signed32be,
    unsigned32,  // round((v - 2^31) / 65536), limited to 32767
    unsigned32be,
    float32be,  // as float32
    float64,    // little-endian, as float32
    float64be,
};

// The kinds an export gives 16-bit samples out as.
enum class ExportType { cs16, cf32, cs8, cu8 };

struct SampleType {
    SampleFormat format;
    std::string_view sigmf;  // its complex SigMF datatype; empty where SigMF has none
    std::size_t bytes;       // of one value, I or Q
    std::string_view name;   // what --type takes and export's extension is: "cs16"; or empty
    std::optional<ExportType> exported;  // what export writes it as, where it does
    // The endings of capwav's own captures of it (any case), and of recorders' names of it.
    std::span<const std::string_view> captureEndings;
    std::span<const std::string_view> recorderEndings;
    std::string_view conversion;  // the settings line's words, "unsigned 8-bit"; empty for 16-bit
};

std::span<const SampleType> sampleTypes();
const SampleType& sampleTypeOf(SampleFormat format);
const SampleType& sampleTypeOf(ExportType type);

}  // namespace wav
