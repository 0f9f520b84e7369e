// SigMF, the one place that knows its metadata: read from a recording's ".sigmf-meta", and made
// for an I/Q WAV file that SigMF tools then read in place.
#pragma once

#include "platform/expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "wav/recording_times.h"
#include "wav/sample_conversion.h"
#include "wav/wave_reader.h"

namespace interop {

// The kind of sample a complex SigMF datatype names ("ci16_le", "cf32_be", "cu8"...); nothing for
// a real one or a name SigMF does not have.
std::optional<wav::SampleFormat> sigmfDatatype(std::string_view name);

// Whether the name is one of SigMF's real (one-channel) datatypes: not I/Q.
bool isRealSigmfDatatype(std::string_view name);

// One capture segment.
struct SigmfCapture {
    std::uint64_t sampleStart = 0;              // core:sample_start, in frames
    std::optional<double> frequency;            // core:frequency, as written
    std::optional<wav::Milliseconds> datetime;  // core:datetime, truncated to the millisecond
    std::uint64_t headerBytes = 0;              // core:header_bytes, before its samples
    std::optional<std::uint64_t> globalIndex;   // core:global_index: the recorder's count
};

struct SigmfMetadata {
    std::string datatype;  // as written
    wav::SampleFormat format = wav::SampleFormat::signed16;
    std::optional<double> sampleRate;    // core:sample_rate, as written
    std::uint64_t trailingBytes = 0;     // core:trailing_bytes, after the last sample
    std::optional<std::string> dataset;  // core:dataset: the data file's name, when it is not BASE
    std::vector<SigmfCapture> captures;  // in the order of their samples
    std::size_t annotations = 0;         // how many there are; none is carried
    // The global fields that say something of the recording and that an auxi cannot carry
    // (core:author, core:description, ...), as named in the file.
    std::vector<std::string> notCarried;
    // A real datatype of two channels (as some converters write I and Q): `format` is the complex
    // kind of the same width, which the user must name for the channels to be read as I and Q.
    bool twoRealChannels = false;
    std::optional<std::string> sha512;  // core:sha512 of the data file, in hexadecimal
};

// The metadata, or why there is none, naming the field.
using SigmfRead = platform::Expected<SigmfMetadata, std::string>;

// Reads a ".sigmf-meta" document. Required: global.core:datatype, a complex type, and
// core:sample_start in each capture, in increasing order; every other field may be absent.
SigmfRead readSigmfMetadata(std::string_view text);

// SigMF 1.2.0 metadata for a WAV recording as a non-conforming dataset, or the reason there is
// none (a format that SigMF's ci16_le does not describe, no data).
using SigmfMeta = platform::Expected<nlohmann::ordered_json, std::string>;

// A recording given out as SigMF with its own data file: what its metadata says.
struct SigmfRecording {
    std::string datatype;  // "ci16_le", "cf32_le", "ci8", "cu8"
    std::uint32_t sampleRate = 0;
    std::optional<std::uint32_t> frequency;
    std::optional<wav::Milliseconds> start;
    std::string sha512;    // of the data file, 128 hexadecimal digits
    std::string recorder;  // "capwav-edit 1.0.0"
};
// Its SigMF 1.2.0 metadata, one capture and no annotations, as the file holds it: the same
// length whatever the digest.
std::string sigmfRecordingText(const SigmfRecording& recording);
SigmfMeta sigmfFor(const wav::WaveReport& report, const std::string& datasetName);

}  // namespace interop
